/*
 * Keeps a cached yes or no about the network, renewed by a thread that sleeps in poll() on two
 * descriptors: the netlink socket for system changes and an eventfd for refresh() and stop().
 * start() takes the first answer, opens both and launches run(), which calls check() after a
 * change or a refresh. check() calls the listener only when the answer differs from the cached
 * one. The cached state and the stop flag are atomic because they are shared between the threads.
 */
#include "ConnectivityMonitor.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "engine/base/Log.h"

namespace desktophost {

ConnectivityMonitor::~ConnectivityMonitor() {
    stop();
}

// getifaddrs gives one entry per address, so an interface can appear several times, and one
// fitting entry is enough. An interface with nothing but an fe80:: address does not count.
bool ConnectivityMonitor::systemHasConnection() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return true;  // nothing known: do not report a loss
    bool found = false;
    for (ifaddrs* entry = list; entry != nullptr && !found; entry = entry->ifa_next) {
        // An interface without an address has a null ifa_addr.
        if (entry->ifa_addr == nullptr)
            continue;
        const unsigned flags = entry->ifa_flags;
        if ((flags & IFF_LOOPBACK) != 0 || (flags & IFF_UP) == 0 || (flags & IFF_RUNNING) == 0)
            continue;
        if (entry->ifa_addr->sa_family == AF_INET) {
            found = true;
        } else if (entry->ifa_addr->sa_family == AF_INET6) {
            const in6_addr& address = reinterpret_cast<sockaddr_in6*>(entry->ifa_addr)->sin6_addr;
            found = !IN6_IS_ADDR_LINKLOCAL(&address) && !IN6_IS_ADDR_LOOPBACK(&address);
        }
    }
    freeifaddrs(list);
    return found;
}

bool ConnectivityMonitor::start(Probe probe, Listener listener) {
    // Ends an earlier watch first, because its thread uses the probe, listener and descriptors
    // replaced below.
    stop();
    probe_ = probe ? std::move(probe) : Probe(&ConnectivityMonitor::systemHasConnection);
    listener_ = std::move(listener);
    // Set before the thread exists, so the listener is not called for the first state, only for
    // departures from it.
    connected_ = probe_();

    netlinkFd_ = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (netlinkFd_ < 0) {
        engine::log("desktop host: no netlink socket (%s); connectivity changes are not followed",
                    std::strerror(errno));
        return false;
    }
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (::bind(netlinkFd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 || wakeFd_ < 0) {
        engine::log("desktop host: cannot listen to netlink (%s); connectivity changes are not followed",
                    std::strerror(errno));
        // Closes whichever of the two descriptors did open; no thread is running yet.
        stop();
        return false;
    }
    stopping_ = false;
    thread_ = std::thread([this] { run(); });
    return true;
}

// Adds 1 to the eventfd's counter, which makes poll() return in run(). Several calls before the
// thread wakes add up and lead to a single probe.
void ConnectivityMonitor::refresh() {
    if (wakeFd_ < 0)
        return;
    uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(wakeFd_, &one, sizeof one);
}

void ConnectivityMonitor::stop() {
    if (thread_.joinable()) {
        // The flag is raised before the wake-up, so the thread finds it set when poll() returns.
        // The descriptors are closed only after the join, since run() polls them until then. The
        // listener must not call stop(): the thread would be joining itself.
        stopping_ = true;
        refresh();
        thread_.join();
    }
    if (netlinkFd_ >= 0)
        ::close(netlinkFd_);
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
    netlinkFd_ = wakeFd_ = -1;
}

bool ConnectivityMonitor::isConnected() {
    if (thread_.joinable())
        return connected_.load();
    return probe_ ? probe_() : systemHasConnection();
}

void ConnectivityMonitor::check() {
    const bool now = probe_();
    // exchange stores the new answer and returns the old one in a single step: going from true to
    // false calls the listener, a second false returns here.
    if (now == connected_.exchange(now))
        return;
    engine::log("desktop host: the system reports %s", now ? "a network connection" : "no network connection");
    if (listener_)
        listener_(now);
}

void ConnectivityMonitor::run() {
    alignas(nlmsghdr) char buffer[16384];
    pollfd watched[2] = {{netlinkFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    while (!stopping_) {
        if (::poll(watched, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            engine::log("desktop host: connectivity watch ends: %s", std::strerror(errno));
            return;
        }
        if ((watched[1].revents & POLLIN) != 0) {
            uint64_t count = 0;
            // Reading resets the counter to zero; otherwise poll() would return again at once.
            [[maybe_unused]] ssize_t got = ::read(wakeFd_, &count, sizeof count);
            if (stopping_)
                return;
            check();
        }
        if ((watched[0].revents & (POLLIN | POLLERR)) != 0) {
            // One change comes as a burst of messages (and an overflow as ENOBUFS): read them
            // all, then probe once.
            for (;;) {
                // The messages serve only as a signal and their contents are discarded. An empty
                // socket gives EAGAIN, which ends the loop.
                ssize_t got = ::recv(netlinkFd_, buffer, sizeof buffer, MSG_DONTWAIT);
                if (got > 0 || (got < 0 && (errno == ENOBUFS || errno == EINTR)))
                    continue;
                break;
            }
            check();
        }
    }
}

}  // namespace desktophost
