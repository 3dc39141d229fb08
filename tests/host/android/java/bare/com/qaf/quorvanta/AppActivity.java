package com.qaf.quorvanta;

// A host activity without any of the methods the bridge calls, only the native callbacks.
public class AppActivity {
    public static native void notifyNetworkState(int state);

    public static native void onAdEvent(int event);

    // Two methods of the right names but the wrong signatures, which count as missing.
    public static int getUUID(int unused) {
        return unused;
    }

    public static void isConnected(String unused) {
    }
}
