/*
 * Listens on loopback and never reads or writes, so a client's request stays unanswered. The
 * kernel completes connections into the backlog even before awaitClient accepts one. If the setup
 * fails, the port stays 0.
 */
#include "tests/support/hung_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tvnk_test {

HungServer::HungServer()
{
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listen, 8) != 0 ||
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    // The bind asked for port 0, so the port the system chose is known only from getsockname, in
    // network byte order.
    m_port = ntohs(address.sin_port);
}

HungServer::~HungServer()
{
    if (m_client >= 0)
        ::close(m_client);
    if (m_listen >= 0)
        ::close(m_listen);
}

bool HungServer::awaitClient(std::chrono::milliseconds limit)
{
    pollfd p{m_listen, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(limit.count())) != 1)
        return false;
    const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0)
        return false;
    // Only one client is held; a later one closes the earlier.
    if (m_client >= 0)
        ::close(m_client);
    m_client = client;
    return true;
}

} // namespace tvnk_test
