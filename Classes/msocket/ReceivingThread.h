// The reader loop: reads the server's frames into a fixed 10000-byte buffer, turns them into
// responses through the handler map and delivers each one as the "n.response" event on this
// thread. A read that ends because the controller closed or replaced the socket is not a
// connection failure.
#pragma once

#include <array>

#include "msocket/FrameFormat.h"
#include "msocket/StreamThread.h"

namespace msocket {

class ReceivingThread : public StreamThread {
public:
    explicit ReceivingThread(SocketController* controller);
    void loop() override;

private:
    std::array<char, RECEIVE_BUFFER_SIZE> buffer{};
};

}  // namespace msocket
