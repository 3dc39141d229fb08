// The writer loop: drains everything queued into one frame per wake-up, writes it, carries out a
// close that had to wait for queued requests, and sends the keep-alive ping after about 18 s of
// connected time. It sleeps on the controller's condition variable, so a queued request wakes
// it at once instead of waiting for the next poll.
#pragma once

#include "msocket/StreamThread.h"

namespace msocket {

class SendingThread : public StreamThread {
public:
    explicit SendingThread(SocketController* controller);
    void loop() override;
};

}  // namespace msocket
