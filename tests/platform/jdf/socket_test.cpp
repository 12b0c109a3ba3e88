/*
 * Drives the socket classes over the loopback interface. Listeners bind port 0, so the system
 * picks a free port, and getLocalPort hands it to the connecting side. In the echo test a thread
 * plays the client while the test thread accepts; each side reads to end of stream, so what one
 * side shuts or closes is what lets the other go on.
 */
#include "jdf/server_socket.h"
#include "jdf/socket.h"

#include "jdf/exception.h"

#include <gtest/gtest.h>
#include <thread>

using namespace JDF;

TEST(ServerSocket, AcceptsEchoesAndTimesOut) {
    ServerSocket server(0, 5, InetAddress::getLoopbackAddress());
    int port = server.getLocalPort();
    ASSERT_GT(port, 0);
    // No client exists yet, so this accept can end only by its timeout. The value goes back to 0
    // before the client thread starts.
    server.setSoTimeout(20);
    EXPECT_THROW(server.accept(), InterruptedIOException);
    server.setSoTimeout(0);

    std::thread client([port] {
        Socket s(InetAddress::getLoopbackAddress(), port);
        s.getOutputStream().write(std::string_view("ping"));
        // Ends the sending half alone: the server's readAll finishes after "ping" while this side
        // can still receive "pong". Without it both ends would sit in readAll waiting for each
        // other.
        s.shutdownOutput();
        std::vector<char> back = readAll(s.getInputStream());
        EXPECT_EQ(std::string(back.begin(), back.end()), "pong");
    });
    auto conn = server.accept();
    conn->setTcpNoDelay(true);
    EXPECT_TRUE(conn->getTcpNoDelay());
    EXPECT_TRUE(conn->getInetAddress().isLoopbackAddress());
    EXPECT_EQ(conn->getInetAddress().getHostAddress(), WString("127.0.0.1"));
    std::vector<char> got = readAll(conn->getInputStream());
    EXPECT_EQ(std::string(got.begin(), got.end()), "ping");
    conn->getOutputStream().write(std::string_view("pong"));
    // The client's readAll returns once this end closes, so the close must come before the join.
    conn->close();
    client.join();
}

TEST(Socket, ReadTimesOutAndRefusedConnectThrows) {
    ServerSocket server(0, 5, InetAddress::getLoopbackAddress());
    int port = server.getLocalPort();
    Socket s(InetAddress::getLoopbackAddress(), port);
    auto peer = server.accept();
    s.setSoTimeout(20);
    EXPECT_THROW(s.getInputStream().read(), InterruptedIOException);
    // With the listener gone the later connect is refused. The accepted peer is a connection of
    // its own and stays open until its own close, which turns the next read into -1.
    server.close();
    peer->close();
    EXPECT_EQ(s.getInputStream().read(), -1);
    EXPECT_THROW(Socket(InetAddress::getLoopbackAddress(), port), IOException);
    // Port numbers end at 65535.
    EXPECT_THROW(ServerSocket(70000), IllegalArgumentException);
}

TEST(InetAddress, ResolvesNamesAndRefusesUnknownHosts) {
    InetAddress lo = InetAddress::getByName("127.0.0.1");
    EXPECT_TRUE(lo.isLoopbackAddress());
    EXPECT_TRUE(InetAddress().isAnyLocalAddress());
    EXPECT_EQ(InetAddress::getLoopbackAddress().toString(), WString("localhost/127.0.0.1"));
    // The .invalid ending is reserved and has no real hosts.
    EXPECT_THROW(InetAddress::getByName("no-such-host.invalid"), UnknownHostException);
    EXPECT_FALSE(InetAddress::getLocalHost().getHostName().empty());
}
