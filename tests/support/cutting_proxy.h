#pragma once

// A TCP relay on loopback between a test's connections and the PostgreSQL server, which cuts a
// connection at a chosen moment: once a message of the client that holds the trigger text has
// reached the server and the server has run it, both sides are closed before the server's
// final answer ("ready for query") reaches the client, as when the network drops just after
// the server committed. It cuts once for each time it is armed; every other byte is passed on
// as it comes.

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

class CuttingProxy {
public:
    // A relay to the server of an ODBC connection string (its PORT on 127.0.0.1).
    explicit CuttingProxy(const QString& connectionString) : connectionString_(connectionString) {
        const QRegularExpressionMatch port =
            QRegularExpression(QStringLiteral("PORT=(\\d+)"),
                               QRegularExpression::CaseInsensitiveOption)
                .match(connectionString);
        serverPort_ = port.hasMatch() ? port.captured(1).toUShort() : 0;
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = loopback(0);
        socklen_t length = sizeof address;
        if (serverPort_ == 0 || listener_ < 0 ||
            bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(listener_, 16) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { acceptConnections(); });
    }
    ~CuttingProxy() {
        stop_ = true;
        if (acceptor_.joinable()) {
            acceptor_.join();
        }
        std::lock_guard<std::mutex> lock(relaysMutex_);
        for (std::thread& relay : relays_) {
            relay.join();
        }
        if (listener_ >= 0) {
            close(listener_);
        }
    }
    CuttingProxy(const CuttingProxy&) = delete;
    CuttingProxy& operator=(const CuttingProxy&) = delete;

    bool ok() const { return port_ != 0; }
    // The connection string with the relay in the server's place.
    QString connectionString() const {
        QString relayed = connectionString_;
        return relayed.replace(QRegularExpression(QStringLiteral("PORT=\\d+"),
                                                  QRegularExpression::CaseInsensitiveOption),
                               QStringLiteral("PORT=%1").arg(port_));
    }
    // The next client message holding trigger is answered by the server and then cut off.
    void cutAfter(const QByteArray& trigger) {
        std::lock_guard<std::mutex> lock(triggerMutex_);
        trigger_ = trigger;
    }
    int cuts() const { return cuts_; }
    // Every connection relayed so far is dropped now, as a network that went while they were
    // idle; new ones are relayed as before.
    void dropAll() {
        ++generation_;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }

private:
    static sockaddr_in loopback(quint16 port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }

    void acceptConnections() {
        while (!stop_) {
            pollfd waiting{listener_, POLLIN, 0};
            if (poll(&waiting, 1, 100) <= 0) {
                continue;
            }
            const int client = accept(listener_, nullptr, nullptr);
            if (client < 0) {
                continue;
            }
            std::lock_guard<std::mutex> lock(relaysMutex_);
            relays_.emplace_back([this, client] { relay(client); });
        }
    }

    // Whether the chunk from the client is the one to cut after (disarming the trigger).
    bool takesTrigger(const QByteArray& chunk) {
        std::lock_guard<std::mutex> lock(triggerMutex_);
        if (trigger_.isEmpty() || !chunk.contains(trigger_)) {
            return false;
        }
        trigger_.clear();
        return true;
    }

    static bool sendAll(int to, const char* bytes, ssize_t size) {
        while (size > 0) {
            const ssize_t sent = send(to, bytes, size_t(size), MSG_NOSIGNAL);
            if (sent <= 0) {
                return false;
            }
            bytes += sent;
            size -= sent;
        }
        return true;
    }

    void relay(int client) {
        const int server = socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in address = loopback(serverPort_);
        if (server < 0 ||
            connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            close(client);
            if (server >= 0) {
                close(server);
            }
            return;
        }
        std::vector<char> buffer(1 << 16);
        const int generation = generation_;
        bool open = true;
        bool triggered = false;
        while (open && !stop_ && generation == generation_) {
            pollfd ends[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            if (poll(ends, 2, 100) <= 0) {
                continue;
            }
            for (int end = 0; end < 2 && open; ++end) {
                if (!(ends[end].revents & (POLLIN | POLLHUP | POLLERR))) {
                    continue;
                }
                const int from = ends[end].fd;
                const int to = end == 0 ? server : client;
                const ssize_t got = recv(from, buffer.data(), buffer.size(), 0);
                // The server's answer that the statement ran (its "command complete" and
                // "ready for query", sent once it ran and, outside a transaction, committed)
                // is dropped with the connection; the answers of preparing it pass.
                const QByteArray answer =
                    QByteArray::fromRawData(buffer.data(), int(std::max<ssize_t>(got, 0)));
                if (triggered && end == 1 && answer.contains(QByteArray("C\0\0\0", 4)) &&
                    answer.contains(QByteArray("Z\0\0\0\5", 5))) {
                    ++cuts_;
                    open = false;
                    break;
                }
                if (got <= 0 || !sendAll(to, buffer.data(), got)) {
                    open = false;
                    break;
                }
                if (end == 0 && takesTrigger(QByteArray::fromRawData(buffer.data(), int(got)))) {
                    triggered = true;
                }
            }
        }
        shutdown(client, SHUT_RDWR);
        close(client);
        close(server);
    }

    QString connectionString_;
    quint16 serverPort_ = 0;
    quint16 port_ = 0;
    int listener_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<int> cuts_{0};
    std::atomic<int> generation_{0};
    std::mutex triggerMutex_;
    QByteArray trigger_;
    std::mutex relaysMutex_;
    std::vector<std::thread> relays_;
    std::thread acceptor_;
};
