package com.qaf.quorvanta;

// Loads the built bridge library the way the host does and calls each of its callbacks once,
// so that a missing or misnamed export fails with UnsatisfiedLinkError.
public class BridgeLoadCheck {
    public static void main(String[] args) {
        System.load(args[0]);
        AppActivity.notifyNetworkState(0);
        AppActivity.onAdEvent(3);
        GCMIntentService.onReceiveRegistrationToken("load-check");
        System.out.println("bridge loaded: every export bound");
    }
}
