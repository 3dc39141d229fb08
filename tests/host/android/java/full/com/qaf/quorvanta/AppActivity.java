package com.qaf.quorvanta;

import java.util.ArrayList;
import java.util.List;

// A stand-in for the host activity: every static method the bridge calls, each recording its
// call as one text, and the native callbacks, which helper methods fire from threads of their
// own as the real host does.
public class AppActivity {
    public static final List<String> calls = new ArrayList<>();
    public static String uuid = "device-\u00e9\ud83d\ude00";
    public static String version = "9.8.7";
    public static boolean connected = false;
    public static boolean throwFromVibrate = false;

    public static synchronized String takeCalls() {
        String joined = String.join("\n", calls);
        calls.clear();
        return joined;
    }

    private static synchronized void record(String call) {
        calls.add(call);
    }

    public static String getUUID() {
        record("getUUID");
        return uuid;
    }

    public static String getVersion() {
        record("getVersion");
        return version;
    }

    public static void vibrate(int milliseconds) {
        record("vibrate " + milliseconds);
        if (throwFromVibrate) throw new IllegalStateException("no vibrator");
    }

    public static void mail(String subject, String to) {
        record("mail " + subject + " | " + to);
    }

    public static boolean isConnected() {
        record("isConnected");
        return connected;
    }

    public static void initialize(String first, String second, String third) {
        record("initialize " + first + " " + second + " " + third);
    }

    public static void showInterstitial() {
        record("showInterstitial");
    }

    public static void showFullscreen() {
        record("showFullscreen");
    }

    public static void showBanner(boolean visible) {
        record("showBanner " + visible);
    }

    public static void analyticsInitialize(int period) {
        record("analyticsInitialize " + period);
    }

    public static void analyticsStartSession() {
        record("analyticsStartSession");
    }

    public static void analyticsStopSession() {
        record("analyticsStopSession");
    }

    public static void analyticsScreen(String name) {
        record("analyticsScreen " + name);
    }

    public static void analyticsEvent(String category, String action, String label, int value) {
        record("analyticsEvent " + category + " " + action + " " + label + " " + value);
    }

    public static void analyticsDispatch() {
        record("analyticsDispatch");
    }

    public static native void notifyNetworkState(int state);

    public static native void onAdEvent(int event);

    // Calls each callback with each value on a new thread and waits for it.
    public static void fireFromHostThread(int[] networkStates, int[] adEvents, String token) throws InterruptedException {
        Thread host = new Thread(() -> {
            for (int state : networkStates) notifyNetworkState(state);
            for (int event : adEvents) onAdEvent(event);
            if (token != null) GCMIntentService.onReceiveRegistrationToken(token);
        }, "host-callbacks");
        host.start();
        host.join();
    }
}
