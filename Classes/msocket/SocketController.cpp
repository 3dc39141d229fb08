/*
 * Keeps the client's connection to the game server: requests enter through send(), responses leave
 * through deliver(), and two stream threads handle the socket between them. Connecting, retrying
 * and closing run on worker threads, so open() and close() do not wait for the network. One mutex
 * guards the state, the socket, both request queues and the series number by which a newer open
 * outdates an older attempt. Requests without a connection wait in pendingQueue and move to
 * sendQueue once one is up. initialize() has to run before the first connection, because it fills
 * the handler map that the reader uses.
 */
#include "msocket/SocketController.h"

#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "GlobalNames.h"
#include "data/UserData.h"
#include "engine/base/EventDispatcher.h"
#include "engine/base/Log.h"
#include "engine/base/NotificationCenter.h"
#include "engine/base/Scheduler.h"
#include "engine/scene/Director.h"
#include "msocket/FrameWriter.h"
#include "msocket/requests/ReconnectionRequest.h"
#include "msocket/responses/AnswerInvitingResponse.h"
#include "msocket/responses/AnswerResponse.h"
#include "msocket/responses/CancelResponse.h"
#include "msocket/responses/ChangeAvatarResponse.h"
#include "msocket/responses/ChatResponse.h"
#include "msocket/responses/FindingResponse.h"
#include "msocket/responses/FreeChargeResponse.h"
#include "msocket/responses/GetMissionResponse.h"
#include "msocket/responses/IAPChargeResponse.h"
#include "msocket/responses/InviteResponse.h"
#include "msocket/responses/LoginResponse.h"
#include "msocket/responses/MissionEndResponse.h"
#include "msocket/responses/NewMissionResponse.h"
#include "msocket/responses/OnlineListResponse.h"
#include "msocket/responses/QuestionResponse.h"
#include "msocket/responses/RankingResponse.h"
#include "msocket/responses/ReadyResponse.h"
#include "msocket/responses/ReconnectionResponse.h"
#include "msocket/responses/SessionInvalidResponse.h"
#include "msocket/responses/StatisticResponse.h"
#include "msocket/responses/SyncTimeResponse.h"
#include "msocket/responses/UserInfoResponse.h"
#include "network/SocketException.h"
#include "network/TCPSocket.h"

namespace msocket {

namespace {

// Joins the singleton's threads when the process ends; the object itself is never freed, so
// late callers still find a (stopped) controller.
struct SharedControllerEnd {
    SocketController* controller = new SocketController();
    ~SharedControllerEnd() { controller->shutdown(); }
};

// The new object's first reference belongs to the map and is given back in the destructor. T::CODE
// is the key, so two response classes must not share one: the later entry would replace the
// earlier pointer without releasing it.
template <typename T>
void addPrototype(std::map<int, IResponse*>& map) {
    map[T::CODE] = new T();
}

}  // namespace

// A function-local static is built once, on the first call, even when several threads arrive
// together.
SocketController* SocketController::shared() {
    static SharedControllerEnd end;
    return end.controller;
}

SocketController::SocketController()
    : screens(std::make_shared<ScreenServices>()), sendingThread(this), receivingThread(this) {}

// The threads are stopped before the prototypes are released, because the receiving loop's
// FrameReader refers to handlerMap itself and holds no copy.
SocketController::~SocketController() {
    shutdown();
    for (auto& [code, prototype] : handlerMap) {
        prototype->release();
    }
}

// May be called again: the configuration, the prototypes and the listeners are set up just when
// they are absent. A repeat otherwise clears forceClose and registers listeners that the
// dispatcher has lost.
void SocketController::initialize() {
    engine::log("Intialize SocketController");
    {
        std::lock_guard<std::mutex> lock(mutex);
        forceClose = false;
        if (!serverConfigured) {
            serverConfig = ServerConfig::load();
            serverConfigured = true;
        }
    }
    // The receiving loop uses this map without the mutex, so it is filled while still empty and
    // left unchanged by later calls.
    if (handlerMap.empty()) {
        addPrototype<ReconnectionResponse>(handlerMap);
        addPrototype<QuestionResponse>(handlerMap);
        addPrototype<AnswerResponse>(handlerMap);
        addPrototype<InviteResponse>(handlerMap);
        addPrototype<AnswerInvitingResponse>(handlerMap);
        addPrototype<CancelResponse>(handlerMap);
        addPrototype<ReadyResponse>(handlerMap);
        addPrototype<MissionEndResponse>(handlerMap);
        addPrototype<ChangeAvatarResponse>(handlerMap);
        addPrototype<OnlineListResponse>(handlerMap);
        addPrototype<ChatResponse>(handlerMap);
        addPrototype<SessionInvalidResponse>(handlerMap);
        addPrototype<LoginResponse>(handlerMap);
        addPrototype<FreeChargeResponse>(handlerMap);
        addPrototype<GetMissionResponse>(handlerMap);
        addPrototype<NewMissionResponse>(handlerMap);
        addPrototype<FindingResponse>(handlerMap);
        addPrototype<StatisticResponse>(handlerMap);
        addPrototype<UserInfoResponse>(handlerMap);
        addPrototype<RankingResponse>(handlerMap);
        addPrototype<SyncTimeResponse>(handlerMap);
        addPrototype<IAPChargeResponse>(handlerMap);
    }
    if (!networkListener) {
        // dispatchNetworkEvent() reports under the same event name, so this listener also sees the
        // controller's own texts; a text that matches neither constant is ignored.
        networkListener = engine::EventListenerCustom::create(global::EVENT_NETWORK, [this](engine::EventCustom* event) {
            const auto* text = static_cast<const char*>(event->getUserData());
            if (!text) {
                return;
            }
            if (std::strcmp(text, global::NETWORK_CONNECT) == 0) {
                __receiveNetworkConnectedNotifcation();
            } else if (std::strcmp(text, global::NETWORK_DISCONNECT) == 0) {
                __receiveNetworkDisconnectedNotifcation();
            }
        });
        appStatusListener = engine::EventListenerCustom::create(global::EVENT_APP_STATUS, [this](engine::EventCustom* event) {
            const auto* text = static_cast<const char*>(event->getUserData());
            if (!text) {
                return;
            }
            if (std::strcmp(text, global::APP_BACKGROUND) == 0) {
                __receiveAppIntoBackgroundEvent();
            } else if (std::strcmp(text, global::APP_FOREGROUND) == 0) {
                __receiveAppIntoForegroundEvent();
            }
        });
        // Kept until shutdown, beyond the autorelease pool's next drain.
        networkListener->retain();
        appStatusListener->retain();
    }
    // Again after the engine dropped every listener (a reset of the director).
    auto* dispatcher = engine::Director::shared().getEventDispatcher();
    if (!networkListener->isRegistered())
        dispatcher->addEventListenerWithFixedPriority(networkListener, NETWORK_LISTENER_PRIORITY);
    if (!appStatusListener->isRegistered())
        dispatcher->addEventListenerWithFixedPriority(appStatusListener, APP_STATUS_LISTENER_PRIORITY);
}

// Marks the configuration as set, so a later initialize() does not load server.cfg over it. An
// open series already running keeps the endpoint it copied at its start; the new one applies from
// the next series.
void SocketController::setServerConfig(const ServerConfig& config) {
    std::lock_guard<std::mutex> lock(mutex);
    serverConfig = config;
    serverConfigured = true;
}

ServerConfig SocketController::getServerConfig() {
    std::lock_guard<std::mutex> lock(mutex);
    return serverConfig;
}

void SocketController::setScreenServices(ScreenServicesPtr services) {
    std::lock_guard<std::mutex> lock(mutex);
    // Null installs the default implementation, so the code that uses screens needs no check.
    screens = services ? std::move(services) : std::make_shared<ScreenServices>();
}

ScreenServicesPtr SocketController::getScreenServices() {
    std::lock_guard<std::mutex> lock(mutex);
    return screens;
}

// The raw pointer carries no ownership: a close or a replacement connection can free the socket
// once the lock is released here, so the pointer must not be kept.
TCPSocket* SocketController::getSocketImpl() {
    std::lock_guard<std::mutex> lock(mutex);
    return socketImpl.get();
}

// Tries the lock first, so the line is logged just when another thread holds the mutex; either way
// the caller gets it locked. A null line means waiting silently.
std::unique_lock<std::mutex> SocketController::lockLogged(const char* waitingLine) {
    std::unique_lock<std::mutex> lock(mutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        if (waitingLine) {
            engine::log("%s", waitingLine);
        }
        lock.lock();
    }
    return lock;
}

// ---- sending requests -------------------------------------------------------------------------

void SocketController::send(IRequest* request) {
    if (!request) {
        return;
    }
    std::unique_lock<std::mutex> lock(mutex);
    // After shutdown no thread is left to drain the queues, so the request, which the controller
    // owns from this call on, is deleted here.
    if (stopping) {
        engine::log("SocketController is shut down, request %d dropped", request->msgId);
        delete request;
        return;
    }
    if (state == STATE_CONNECTED) {
        // The calling thread writes directly when nothing is ahead of its request: no queued
        // entry, no write in progress, no leftover bytes. Without these checks it could overtake
        // older requests or cut into a half-written frame. With a close pending the request takes
        // the queue instead, so that the sending thread writes it and then closes.
        if (sendQueue.empty() && !batchInFlight && unsentFrame.empty() && socketImpl && !forceClose) {
            writeAlone(lock, request);
            return;
        }
        sendQueue.push_back(request);
        lock.unlock();
        sendWake.notify_all();
        return;
    }
    // The request waits here for takePendingLocked(). The mutex is released before open(), which
    // locks it again, since std::mutex is not recursive. During a close, open() just notes that it
    // has to reopen afterwards.
    pendingQueue.push_back(request);
    lock.unlock();
    open();
}

// Entered with the mutex held and left with it released. packBatch() deletes the request, so it
// must not be touched after packing. An entry too long for any frame gives an empty frame, and the
// write loop then does nothing.
void SocketController::writeAlone(std::unique_lock<std::mutex>& lock, IRequest* request) {
    // Claiming the write keeps the sending thread off the socket until this frame is out, so
    // frames never interleave; requests sent meanwhile queue up and go out as one batch after it.
    const std::shared_ptr<TCPSocket> socket = socketImpl;
    batchInFlight = true;
    lock.unlock();
    std::deque<IRequest*> alone{request};
    const std::string frame = packBatch(alone);
    size_t written = 0;
    while (written < frame.size()) {
        // MSG_DONTWAIT keeps the caller from blocking on a full socket buffer, and MSG_NOSIGNAL
        // turns a write to a closed peer into an error instead of a SIGPIPE. Example: of a
        // 300-byte frame the first call takes 120 bytes and the second would block, so the loop
        // ends with written = 120 and the last 180 bytes become unsentFrame.
        const ssize_t sent = ::send(socket->getDescriptor(), frame.data() + written, frame.size() - written,
                                    MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent > 0) {
            written += static_cast<size_t>(sent);
        } else if (sent < 0 && errno == EINTR) {
            continue;
        } else {
            break;  // the socket would block, or failed: the sending thread takes over
        }
    }
    lock.lock();
    batchInFlight = false;
    if (written < frame.size()) {
        // The rest of a frame makes sense only on the stream that carried its beginning; on
        // another connection the server would take it for the start of a frame.
        if (socket == socketImpl) {
            unsentFrame.assign(frame, written, std::string::npos);
        } else {
            engine::log("Connection replaced while writing: %zu bytes of a request are lost", frame.size() - written);
        }
    }
    // The sending thread is woken only when it has something to do now: requests queued behind
    // this frame, its unwritten rest, or a close that waited for the write. Waking it after every
    // direct write cost a thread switch per request.
    const bool wake = !sendQueue.empty() || !unsentFrame.empty() || closePendingLocked();
    lock.unlock();
    if (wake) {
        sendWake.notify_all();
    }
}

// The reconnection request is put in front of the waiting ones before they move, so the server
// learns who is connecting first: pending [A, B] is sent as [reconnection, A, B].
void SocketController::takePendingLocked() {
    connectedInBackground = false;
    addReconnectionToQueue();
    while (!pendingQueue.empty()) {
        sendQueue.push_back(pendingQueue.front());
        pendingQueue.pop_front();
    }
}

// Moves from the back of one queue to the front of the other, which keeps the oldest first:
// sendQueue [A, B] and pendingQueue [C] become pendingQueue [A, B, C].
void SocketController::returnUnsentLocked() {
    while (!sendQueue.empty()) {
        pendingQueue.push_front(sendQueue.back());
        sendQueue.pop_back();
    }
}

// Called with the mutex held. Without a positive user id there is no session to resume and nothing
// is queued; a negative game id is sent as 0.
void SocketController::addReconnectionToQueue() {
    auto* userData = qozuser::UserData::shared();
    const int userId = userData->me->id;
    const int gameId = userData->gameId < 0 ? 0 : userData->gameId;
    if (userId > 0) {
        pendingQueue.push_front(ReconnectionRequest::create(userData->langId, userId, gameId, userData->resumeSecret()));
    }
}

// ---- opening ----------------------------------------------------------------------------------

int8_t SocketController::open() {
    reapWorkers();
    std::unique_lock<std::mutex> lock(mutex);
    const int8_t current = state;
    if (current == STATE_CLOSING && !stopping) {
        // A request or a return to the foreground during the close must not be forgotten.
        openAfterClose = true;
        return current;
    }
    const bool canOpen = current == STATE_INITIAL || current == STATE_FAILED || current == STATE_CLOSED;
    // A series still waiting between attempts (state 3) is already opening the connection.
    if (stopping || !canOpen || openThread) {
        return current;
    }
    // The main thread runs this later, so the lambda holds its own reference to the services. It
    // copies screens directly because getScreenServices() would lock the mutex already held here.
    postToMainThread([services = screens] {
        if (!services->isStartScreenRunning() || services->isStartScreenLoggingIn()) {
            services->showBusyIndicator(services->localizedText("DIALOG_GEAR_CONNECTING_TITLE"));
        }
    });
    state = STATE_OPENING;
    forceClose = false;
    openAfterClose = false;
    openThread = true;
    // A series goes on only while its number is the newest, so raising the counter makes an older
    // one quit at its next check.
    const uint64_t series = ++openSeries;
    startWorker([this, series] { runOpenSeries(series); });
    lock.unlock();
    // Observers run on this thread and may call back into the controller, so the mutex is free.
    engine::NotificationCenter::shared().postNotification(global::SOCKET_CONNECTING);
    return STATE_OPENING;
}

void SocketController::runOpenSeries(uint64_t series) {
    const ServerConfig endpoint = getServerConfig();
    // A newer series may have set openThread for itself, so an outdated one must leave the flag
    // alone.
    auto finishSeries = [this, series] {
        std::lock_guard<std::mutex> lock(mutex);
        if (series == openSeries) {
            openThread = false;
        }
    };
    for (int attempt = 1;; ++attempt) {
        // Connecting happens outside the mutex, so that send() and close() never wait for it.
        std::shared_ptr<TCPSocket> socket;
        std::string error;
        try {
            socket = std::make_shared<TCPSocket>(endpoint.host, endpoint.port);
        } catch (const SocketException& exception) {
            error = exception.what();
        }

        bool connected = false;
        bool stillActive = false;
        {
            auto lock = lockLogged("Wait to excute to open socket");
            // Closed, superseded by a newer series or shutting down while connecting: this
            // attempt's connection is not wanted.
            if (stopping || series != openSeries || state == STATE_CLOSING || state == STATE_CLOSED) {
                if (series == openSeries) {
                    openThread = false;
                }
                if (socket) {
                    socket->shutdown();
                }
                return;
            }
            if (socket) {
                if (socketImpl) {
                    // Wakes a reader still blocked on the previous connection; the old socket is
                    // freed once the reader lets go of it.
                    socketImpl->shutdown();
                }
                // Both loops take the mutex before they look at socketImpl, so neither sees the
                // new connection until this block is complete. Leftover bytes are cleared because
                // they belong to the previous stream.
                socketImpl = socket;
                unsentFrame.clear();
                sendingThread.open();
                receivingThread.open();
                state = STATE_CONNECTED;
                engine::log("Open socket successful");
                if (active) {
                    takePendingLocked();
                } else {
                    connectedInBackground = true;
                }
                openThread = false;
                connected = true;
            } else {
                state = STATE_FAILED;
                engine::log("Open socket exception: %s", error.c_str());
            }
            stillActive = active;
        }
        sendWake.notify_all();

        if (!stillActive) {
            // In the background: the series ends without retrying or reporting.
            finishSeries();
            return;
        }
        if (connected) {
            postToMainThread([services = getScreenServices()] { services->hideBusyIndicator(); });
            // While the main loop is paused no event goes out and firstConnect stays as it is, so
            // the next connection that is reported can still count as the first.
            if (!isMainLoopPaused()) {
                bool first;
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    first = firstConnect;
                    firstConnect = false;
                }
                dispatchNetworkEvent(first ? global::SOCKET_CONNECT : global::SOCKET_RECONNECT);
            }
            return;
        }
        if (!isMainLoopPaused()) {
            dispatchNetworkEvent(global::SOCKET_CONNECT_FAIL);
        }
        // Giving up leaves pendingQueue untouched: its requests go out if a later open() succeeds.
        if (attempt >= settings.maxOpenAttempts) {
            engine::log("trying to open socket exceed to max = %d, current= %d", settings.maxOpenAttempts - 1, attempt);
            postToMainThread([services = getScreenServices()] {
                services->hideBusyIndicator();
                qozuser::UserData::shared()->resetLogin();
                if (!services->isStartScreenRunning()) {
                    services->returnToLogin();
                }
            });
            finishSeries();
            return;
        }
        // The wait grows with each failure. With a step of 500 ms and 4 attempts the waits are
        // 500, 1000 and 1500 ms, and the fourth failure ends the series above without another
        // wait.
        const int waitMillis = attempt * settings.openWaitStepMillis;
        engine::log("Will opening socket after %d millis", waitMillis);
        std::unique_lock<std::mutex> lock(mutex);
        openWake.wait_for(lock, std::chrono::milliseconds(waitMillis),
                          [&] { return stopping || series != openSeries || !active; });
        // Whoever raised openSeries or set stopping has already settled openThread, so it is not
        // changed on this path.
        if (stopping || series != openSeries) {
            return;
        }
        if (!active) {
            if (series == openSeries) {
                openThread = false;
            }
            return;
        }
    }
}

// ---- closing ----------------------------------------------------------------------------------

bool SocketController::closePendingLocked() const {
    // forceClose stays set after a close has finished, until initialize() or a new series clears
    // it; the state tells whether there is still a connection to close.
    return forceClose && (state == STATE_OPENING || state == STATE_CONNECTED);
}

int8_t SocketController::close() {
    reapWorkers();
    auto lock = lockLogged("Wait to closing socket...");
    forceClose = true;
    const int8_t current = state;
    if (stopping || (current != STATE_OPENING && current != STATE_CONNECTED)) {
        engine::log("Do not need close socket becase Socket is unavailable");
        return current;
    }
    // Returns the unchanged state, so the caller cannot take this for a finished close. The
    // sending thread calls close() again once nothing is left to write.
    if (!sendQueue.empty() || batchInFlight || !unsentFrame.empty()) {
        // The sending thread writes what is queued first and then closes.
        lock.unlock();
        sendWake.notify_all();
        return current;
    }
    state = STATE_CLOSING;
    qozuser::UserData::shared()->loggedIn = false;
    // Closing joins both stream threads, and both of them call close() themselves; a thread cannot
    // join itself, so a worker does it.
    startWorker([this] { runClose(); });
    return STATE_CLOSING;
}

// The mutex must be held. The returned reference keeps the socket alive until the caller has
// joined the loops, and is null when there was no connection.
std::shared_ptr<TCPSocket> SocketController::detachConnectionLocked() {
    connectedInBackground = false;
    std::shared_ptr<TCPSocket> socket = std::move(socketImpl);
    socketImpl.reset();
    unsentFrame.clear();
    if (socket) {
        // A reader blocked in a read wakes up now; the object stays alive until it has left.
        socket->shutdown();
    }
    sendingThread.close();
    receivingThread.close();
    return socket;
}

// Must be called without the mutex, which both loops need in order to finish, and not from either
// loop's own thread.
void SocketController::joinStreamThreads() {
    sendingThread.join();
    receivingThread.join();
}

void SocketController::runClose() {
    std::shared_ptr<TCPSocket> socket;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Unsent requests survive this kind of close and go out on the next connection;
        // closeSync() deletes them instead.
        returnUnsentLocked();
        socket = detachConnectionLocked();
    }
    sendWake.notify_all();
    joinStreamThreads();
    socket.reset();
    bool reopen;
    {
        std::lock_guard<std::mutex> lock(mutex);
        state = STATE_CLOSED;
        engine::log("Close socket done");
        reopen = openAfterClose && active && !stopping;
        openAfterClose = false;
    }
    // The disconnect is reported before the reopening below, so listeners do not hear of it after
    // the new connection attempt has begun.
    if (!isMainLoopPaused()) {
        dispatchNetworkEvent(global::SOCKET_DISCONNECT);
    }
    if (reopen) {
        open();
    }
}

// Blocks until both loops have ended and dispatches no network event. Queued requests are deleted,
// but those in pendingQueue stay for a later connection.
int8_t SocketController::closeSync() {
    std::shared_ptr<TCPSocket> socket;
    std::deque<IRequest*> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex);
        dropped.swap(sendQueue);
        socket = detachConnectionLocked();
        // An attempt still connecting must not install its socket while the loops are joined.
        state = STATE_CLOSING;
        ++openSeries;
        openThread = false;
    }
    openWake.notify_all();
    sendWake.notify_all();
    for (IRequest* request : dropped) {
        delete request;
    }
    joinStreamThreads();
    socket.reset();
    {
        std::lock_guard<std::mutex> lock(mutex);
        state = STATE_CLOSED;
        // An open() that arrived while the loops were being joined is cancelled here, so the
        // controller stays closed until it is asked again.
        openAfterClose = false;
    }
    engine::log("Close socket done");
    return STATE_CLOSED;
}

// Setting stopping first means that open() and close() start no further workers, so the joins
// below come to an end. A second call finds empty queues and no socket, which the steps accept.
void SocketController::shutdown() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
        active = false;
        ++openSeries;
        openThread = false;
    }
    openWake.notify_all();
    sendWake.notify_all();
    // Workers are joined before the connection is detached, because a runClose() among them may
    // still be joining the same stream threads.
    joinWorkers();

    std::shared_ptr<TCPSocket> socket;
    std::deque<IRequest*> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex);
        socket = detachConnectionLocked();
        dropped.swap(sendQueue);
        dropped.insert(dropped.end(), pendingQueue.begin(), pendingQueue.end());
        pendingQueue.clear();
        state = STATE_CLOSED;
    }
    sendWake.notify_all();
    joinStreamThreads();
    socket.reset();
    for (IRequest* request : dropped) {
        delete request;
    }

    auto* dispatcher = engine::Director::shared().getEventDispatcher();
    // Iterates over the addresses of the members, so the release works on the member itself and
    // not on a copy. The callbacks capture this, so the listeners leave the dispatcher first.
    for (engine::EventListenerCustom** listener : {&networkListener, &appStatusListener}) {
        if (*listener) {
            dispatcher->removeEventListener(*listener);
            engine::safeRelease(*listener);
        }
    }
}

// ---- workers ----------------------------------------------------------------------------------

void SocketController::startWorker(std::function<void()> body) {
    // The flag is shared by the list entry and the thread, and is set as the thread's last step,
    // so joining a worker marked done hardly waits. open() and close() call this with the main
    // mutex held, so code holding workersMutex must not lock that one.
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard<std::mutex> lock(workersMutex);
    workers.push_back(Worker{std::thread([body = std::move(body), done] {
                                 body();
                                 done->store(true);
                             }),
                             done});
}

// Finished workers are taken off the list under the lock and joined outside it, so starting
// another worker does not wait for a join. The calling thread is passed over, as runClose() can
// get here through open().
void SocketController::reapWorkers() {
    std::list<Worker> finished;
    {
        std::lock_guard<std::mutex> lock(workersMutex);
        for (auto it = workers.begin(); it != workers.end();) {
            if (it->done->load() && it->thread.get_id() != std::this_thread::get_id()) {
                // it++ steps on before the node is relinked; afterwards the iterator would walk
                // the finished list instead.
                finished.splice(finished.end(), workers, it++);
            } else {
                ++it;
            }
        }
    }
    for (Worker& worker : finished) {
        worker.thread.join();
    }
}

// Repeats until a pass finds nothing to join, since a worker may start another while it is being
// waited for. The calling thread's own entry stays in the list and does not keep the loop going.
void SocketController::joinWorkers() {
    for (;;) {
        std::list<Worker> all;
        {
            std::lock_guard<std::mutex> lock(workersMutex);
            for (auto it = workers.begin(); it != workers.end();) {
                if (it->thread.get_id() != std::this_thread::get_id()) {
                    all.splice(all.end(), workers, it++);
                } else {
                    ++it;
                }
            }
        }
        if (all.empty()) {
            return;
        }
        for (Worker& worker : all) {
            worker.thread.join();
        }
    }
}

// ---- delivery and events ----------------------------------------------------------------------

void SocketController::deliver(IResponse* response) {
    // Taken before the listeners run: a listener may wake a thread that sends at once, and
    // send() would wait for the mutex this takes.
    ScreenServicesPtr services = getScreenServices();
    engine::Director::shared().getEventDispatcher()->dispatchCustomEvent(global::EVENT_RESPONSE, response);
    postToMainThread([services = std::move(services)] { services->hideBusyIndicator(); });
    // Listeners that use the response later have retained it.
    response->release();
}

void SocketController::postToMainThread(std::function<void()> work) {
    engine::Director::shared().getScheduler()->performFunctionInMainThread(std::move(work));
}

// The event carries a plain mutable pointer, hence the cast; listeners must not write through it.
void SocketController::dispatchNetworkEvent(const char* text) {
    engine::Director::shared().getEventDispatcher()->dispatchCustomEvent(global::EVENT_NETWORK,
                                                                         const_cast<char*>(text));
}

bool SocketController::isMainLoopPaused() {
    return engine::Director::shared().isPaused();
}

void SocketController::__receiveNetworkConnectedNotifcation() {
    postToMainThread([services = getScreenServices()] { services->hideNoSignalOverlay(); });
    open();
}

void SocketController::__receiveNetworkDisconnectedNotifcation() {
    const int8_t current = state;
    if (current != STATE_CLOSING && current != STATE_CLOSED) {
        engine::log("Socket will close");
        close();
    }
    postToMainThread([services = getScreenServices()] {
        if (!services->isStartScreenRunning()) {
            services->showNoSignalOverlay();
        }
    });
}

void SocketController::__receiveAppIntoBackgroundEvent() {
    engine::log("Receive app transite to background event.");
    auto lock = lockLogged("Wait to kill open thread...");
    // An open series is told to end instead of being closed. An attempt already connecting may
    // still succeed, and its connection is then kept with connectedInBackground set until the app
    // returns.
    if (openThread) {
        engine::log("open thread is running, will kill");
        active = false;
        openThread = false;
        lock.unlock();
        openWake.notify_all();
        return;
    }
    engine::log("will close socket");
    // Cleared before close(), so that runClose() does not reopen the connection while the app is
    // in the background.
    active = false;
    lock.unlock();
    close();
}

void SocketController::__receiveAppIntoForegroundEvent() {
    engine::log("Receive app become to active event. Socket will open again");
    const char* report = nullptr;
    {
        auto lock = lockLogged("Wait to open socket thread...");
        active = true;
        if (state == STATE_CONNECTED && connectedInBackground) {
            // A request made in the background opened the connection silently; it gets what a
            // foreground open gives it, so nothing stays pending on an open connection.
            takePendingLocked();
            report = firstConnect ? global::SOCKET_CONNECT : global::SOCKET_RECONNECT;
            firstConnect = false;
        }
    }
    // In the other states open() decides: it starts a series, does nothing when one is running or
    // the connection is up, or reopens after a close in progress.
    if (!report) {
        open();
        return;
    }
    sendWake.notify_all();
    // The engine resumes after this event, so the report goes out with the next frame.
    postToMainThread([services = getScreenServices(), report] {
        services->hideBusyIndicator();
        engine::Director::shared().getEventDispatcher()->dispatchCustomEvent(global::EVENT_NETWORK,
                                                                             const_cast<char*>(report));
    });
}

}  // namespace msocket
