package com.qaf.quorvanta;

// The push service's side of the bridge: a new registration token goes to the core.
public class GCMIntentService {
    public static native void onReceiveRegistrationToken(String token);
}
