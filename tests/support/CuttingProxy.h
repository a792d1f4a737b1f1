#pragma once
// A TCP proxy on 127.0.0.1 between a client and the test server that cuts connections
// where a test says: while idle (cutAll), or after a chosen statement reached the server
// and before its reply reaches the client (cutReplyTo). The server always gets the
// statement whole and answers it; only the answer is lost, as on a network drop.
#include "tests/support/TestDatabase.h"

#include <QByteArray>
#include <QString>

#include <arpa/inet.h>
#include <atomic>
#include <list>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

class CuttingProxy {
public:
    CuttingProxy()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_listen, 16);
        socklen_t len = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_acceptor = std::thread([this] { acceptLoop(); });
    }
    ~CuttingProxy()
    {
        m_stop = true;
        m_acceptor.join();
        std::list<std::thread> threads;
        {
            std::lock_guard lock(m_mutex);
            threads.swap(m_threads);
        }
        for (std::thread& t : threads) t.join();
        ::close(m_listen);
    }
    CuttingProxy(const CuttingProxy&) = delete;
    CuttingProxy& operator=(const CuttingProxy&) = delete;

    int port() const { return m_port; }
    // The next statement whose text contains `text` (any case) reaches the server; its
    // reply is dropped and the connection cut.
    void cutReplyTo(const QByteArray& text)
    {
        std::lock_guard lock(m_mutex);
        m_pattern = text.toUpper();
    }
    // Cuts every open connection now and returns once they are closed.
    void cutAll()
    {
        ++m_epoch;
        while (m_open > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    int cuts() const { return m_cuts; }

private:
    void acceptLoop()
    {
        while (!m_stop) {
            pollfd p{m_listen, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(quint16(TestServer::port()));
            ::inet_pton(AF_INET, TestServer::host().isEmpty() || TestServer::host() == "localhost"
                                     ? "127.0.0.1"
                                     : TestServer::host().toLatin1().constData(),
                        &a.sin_addr);
            if (::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
                ::close(client);
                ::close(server);
                continue;
            }
            ++m_open;
            std::lock_guard lock(m_mutex);
            m_threads.emplace_back([this, client, server] { pump(client, server); });
        }
    }

    static bool sendAll(int fd, const char* data, qsizetype n)
    {
        while (n > 0) {
            const ssize_t w = ::send(fd, data, size_t(n), MSG_NOSIGNAL);
            if (w <= 0) return false;
            data += w;
            n -= w;
        }
        return true;
    }

    void pump(int client, int server)
    {
        const int epoch = m_epoch;
        QByteArray fromClient;
        bool dropReply = false;
        char buf[65536];
        while (!m_stop && m_epoch == epoch) {
            pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            if (::poll(p, 2, 20) <= 0) continue;
            if (p[0].revents) {
                const ssize_t n = ::recv(client, buf, sizeof buf, 0);
                if (n <= 0) break;
                fromClient.append(buf, n);
                // Whole packets (3-byte length, sequence, payload) go on one by one.
                bool ok = true;
                while (fromClient.size() >= 4) {
                    const qsizetype len = quint8(fromClient[0]) | quint8(fromClient[1]) << 8 | quint8(fromClient[2]) << 16;
                    if (fromClient.size() < 4 + len) break;
                    const QByteArray packet = fromClient.left(4 + len);
                    fromClient.remove(0, 4 + len);
                    {
                        std::lock_guard lock(m_mutex);
                        if (!m_pattern.isEmpty() && len > 0 && packet[4] == 0x03 &&
                            packet.mid(5).toUpper().contains(m_pattern)) {
                            m_pattern.clear();
                            dropReply = true;
                        }
                    }
                    ok = ok && sendAll(server, packet.constData(), packet.size());
                }
                if (!ok) break;
            }
            if (p[1].revents) {
                const ssize_t n = ::recv(server, buf, sizeof buf, 0);
                if (n <= 0) break;
                if (dropReply) {
                    ++m_cuts;  // the server has answered: the answer is lost
                    break;
                }
                if (!sendAll(client, buf, n)) break;
            }
        }
        ::shutdown(client, SHUT_RDWR);
        ::shutdown(server, SHUT_RDWR);
        ::close(client);
        ::close(server);
        --m_open;
    }

    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_epoch{0};
    std::atomic<int> m_open{0};
    std::atomic<int> m_cuts{0};
    std::mutex m_mutex;
    QByteArray m_pattern;
    std::thread m_acceptor;
    std::list<std::thread> m_threads;
};
