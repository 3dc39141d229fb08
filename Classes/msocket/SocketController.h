// The process-wide owner of the connection to the game server. Screens hand it requests with
// send(); it opens the connection on demand, writes the queued requests in batches from its
// sending thread, reads and parses the server's frames on its receiving thread and delivers every
// response as the custom event "n.response". Requests made while the connection is down wait in
// the pending queue and go out after the next successful open, behind a ReconnectionRequest. It
// follows the device's network and the application's lifecycle ("n_network", "n_app.status")
// and reports its own changes as "n_network" events with the texts "n.connect", "n.reconnect",
// "n.connect.fail" and "n.disconnect" (the payload is a const char* to the text).
//
// Threads: the caller's (send, open, close, the event handlers), a short-lived open thread per
// series of attempts, a short-lived close thread, and the sending and receiving loops. Every one
// of them is joined by shutdown(), which the application calls at exit and the singleton's end
// calls again. One mutex guards the state, the socket, the flags and both queues; connecting and
// writing happen outside it, so send() never waits for the network.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/base/Ref.h"
#include "msocket/IRequest.h"
#include "msocket/IResponse.h"
#include "msocket/ReceivingThread.h"
#include "msocket/ScreenServices.h"
#include "msocket/SendingThread.h"
#include "msocket/ServerConfig.h"

class TCPSocket;

namespace engine {
class EventListenerCustom;
}

namespace msocket {

class SocketController : public engine::Ref {
public:
    // Connection states.
    static constexpr int8_t STATE_INITIAL = 0;
    static constexpr int8_t STATE_OPENING = 1;
    static constexpr int8_t STATE_CONNECTED = 2;
    static constexpr int8_t STATE_FAILED = 3;
    static constexpr int8_t STATE_CLOSING = 4;
    static constexpr int8_t STATE_CLOSED = 5;

    static constexpr int NETWORK_LISTENER_PRIORITY = 2;
    static constexpr int APP_STATUS_LISTENER_PRIORITY = 1;

    // Timing of the connection; tests shorten it.
    struct Settings {
        int openWaitStepMillis = 500;  // the wait after failure k is k times this
        int maxOpenAttempts = 11;
        int pollIntervalMillis = 100;  // one pass of the sending loop when idle
        int keepAliveThreshold = 180;  // a ping after this many connected passes are exceeded
    };

    // Created on first use; its threads are joined when the process ends.
    static SocketController* shared();

    SocketController();
    ~SocketController() override;

    // Once at launch: fills the handler map, reads the server endpoint (unless one was set) and
    // listens to "n_network" and "n_app.status".
    void initialize();
    // Takes ownership of the request. Never blocks on the network.
    void send(IRequest* request);
    int8_t open();
    int8_t close();
    // Closes at once on the calling thread, without events; the queued requests are dropped.
    int8_t closeSync();
    // Puts a ReconnectionRequest at the front of the pending queue when a player id is known.
    // Called with the mutex held.
    void addReconnectionToQueue();
    // Stops and joins every thread, closes the connection and drops the queued requests.
    // The controller does nothing more afterwards.
    void shutdown();

    int8_t getState() const { return state.load(); }
    // The connected socket, or null; owned by the controller.
    TCPSocket* getSocketImpl();
    const std::map<int, IResponse*>& getHandlerMap() const { return handlerMap; }
    void receive() {}

    // Before the first send or open: the threads read the settings without the mutex.
    void setSettings(const Settings& value) { settings = value; }
    const Settings& getSettings() const { return settings; }
    void setServerConfig(const ServerConfig& config);
    ServerConfig getServerConfig();
    void setScreenServices(ScreenServicesPtr services);
    ScreenServicesPtr getScreenServices();

    // The event handlers, called by the two listeners.
    void __receiveNetworkConnectedNotifcation();
    void __receiveNetworkDisconnectedNotifcation();
    void __receiveAppIntoBackgroundEvent();
    void __receiveAppIntoForegroundEvent();

private:
    friend class SendingThread;
    friend class ReceivingThread;

    // A short-lived thread (open or close) and whether it has finished, so finished ones can be
    // joined without waiting.
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    // Takes the mutex, logging waitingLine first when it is not free at once.
    std::unique_lock<std::mutex> lockLogged(const char* waitingLine);
    void startWorker(std::function<void()> body);
    void reapWorkers();
    void joinWorkers();

    void runOpenSeries(uint64_t series);
    void runClose();
    // Stops both loops and takes the socket out; the caller joins the loops afterwards.
    std::shared_ptr<TCPSocket> detachConnectionLocked();
    void joinStreamThreads();
    // Queues the reconnection request and the pending requests for the new connection.
    void takePendingLocked();
    // Puts what is still in sendQueue back at the front of pendingQueue, in order: those
    // requests were made before any now pending.
    void returnUnsentLocked();

    // send() on a connection with nothing queued or being written: the caller's thread packs the
    // request and writes it without waiting (a non-blocking write), saving the hand-off to the
    // sending thread. What the socket does not take at once is left in unsentFrame.
    void writeAlone(std::unique_lock<std::mutex>& lock, IRequest* request);

    void deliver(IResponse* response);
    void postToMainThread(std::function<void()> work);
    void dispatchNetworkEvent(const char* text);
    bool isMainLoopPaused();
    bool closePendingLocked() const;
    // No request queued, none being written and no frame rest waiting.
    bool nothingToWriteLocked() const { return sendQueue.empty() && !batchInFlight && unsentFrame.empty(); }

    Settings settings;
    ServerConfig serverConfig;
    bool serverConfigured = false;
    ScreenServicesPtr screens;

    // Guarded by mutex.
    std::shared_ptr<TCPSocket> socketImpl;
    SendingThread sendingThread;
    ReceivingThread receivingThread;
    bool openThread = false;  // an attempt series is running and has not been forgotten
    uint64_t openSeries = 0;  // the current series; an older one ends quietly
    std::atomic<int8_t> state{STATE_INITIAL};
    std::map<int, IResponse*> handlerMap;
    bool forceClose = false;
    bool firstConnect = true;
    bool active = true;
    bool batchInFlight = false;  // a batch taken from sendQueue, or a lone request, is being written
    // The rest of a lone request's frame that the non-blocking write could not place; the sending
    // thread writes it before anything else. Cleared with the connection it belongs to.
    std::string unsentFrame;
    bool openAfterClose = false;  // open() was asked while closing: it runs once the close is done
    // The connection was opened while in the background, so its reconnection request, the
    // pending requests and its report wait for the foreground.
    bool connectedInBackground = false;
    bool stopping = false;
    std::mutex mutex;
    std::condition_variable sendWake;  // the sending loop: a request, a close or a stop
    std::condition_variable openWake;  // an open series' wait: background, a new series or a stop
    std::deque<IRequest*> sendQueue;
    std::deque<IRequest*> pendingQueue;

    std::mutex workersMutex;
    std::list<Worker> workers;

    engine::EventListenerCustom* networkListener = nullptr;
    engine::EventListenerCustom* appStatusListener = nullptr;
};

}  // namespace msocket
