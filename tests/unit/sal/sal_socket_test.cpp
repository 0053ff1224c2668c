// Socket services on the loopback interface only; name look-ups go to a
// fake resolver so that no name server is ever asked.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "captured_log.h"
#include "sal_internal.h"

namespace {

using Clock = std::chrono::steady_clock;

long elapsed_ms(Clock::time_point since) {
    // The cast drops the fraction, so 149.9 ms reads as 149. Lower bounds compared with this value
    // therefore sit a little below the nominal wait.
    return long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// Plain blocking receives and accepts in these tests give up after 2 s, so a
// lost datagram or connection fails the test instead of hanging it.
void bound_waits(int fd) {
    timeval t{2, 0};
    // On a listening socket the receive time-out bounds accept as well; both calls then return -1.
    // The option belongs to one socket, so an accepted peer gets a call of its own.
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
}

// Knows "loop.test" (127.0.0.1) and "other.test" (127.0.0.2), nothing else.
hostent* fake_resolver(const char* name) {
    // The result points into static storage, as with gethostbyname, so the next successful call
    // overwrites it. A caller has to copy the address before another look-up starts, which matters
    // when several threads resolve at once.
    static in_addr address;
    static char* list[2];
    static hostent h;
    if (std::strcmp(name, "loop.test") == 0) {
        address.s_addr = htonl(INADDR_LOOPBACK);
    } else if (std::strcmp(name, "other.test") == 0) {
        address.s_addr = htonl(0x7F000002);
    } else {
        return nullptr;
    }
    // h_addr_list is an array of pointers closed by a null, so one address needs two entries.
    // h_length below is the 4 bytes of an in_addr.
    list[0] = reinterpret_cast<char*>(&address);
    list[1] = nullptr;
    h.h_addrtype = AF_INET;
    h.h_length = 4;
    h.h_addr_list = list;
    return &h;
}

// A TCP listener on an ephemeral loopback port.
struct Listener {
    int fd = -1;
    uint16_t port = 0;
    explicit Listener(int backlog = 8) {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The zeroed sin_port asks the kernel to choose a free port, so parallel runs do not
        // collide. getsockname below has to follow bind, as the number does not exist earlier.
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(fd, backlog);
        bound_waits(fd);
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        // Kept in host order, the order in which the tests hand ports to the connect call.
        port = ntohs(a.sin_port);
    }
    ~Listener() { close(fd); }
};

// A loopback port with nothing listening (bound, so nobody else takes it).
struct ClosedPort {
    int fd = -1;
    uint16_t port = 0;
    ClosedPort() {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Bound without a listen, the port refuses a TCP connect at once. The descriptor stays
        // open until the destructor, which keeps the port reserved while a test counts on the
        // refusal.
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~ClosedPort() { close(fd); }
};

// A listener whose accept queue is full: further handshakes get no answer.
struct SilentPeer {
    // On Linux a backlog of 0 still lets one finished connection queue. The three connects in the
    // constructor exceed that, and nothing here accepts them, so the queue stays full.
    Listener listener{0};
    // Held open for the life of the object: closing them early could let a later connect through.
    std::vector<int> fillers;
    SilentPeer() {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(listener.port);
        for (int i = 0; i < 3; ++i) {
            const int s = socket(AF_INET, SOCK_STREAM, 0);
            // A connect that gets no answer would block the constructor. Non-blocking, it returns
            // at once and the handshake goes on in the kernel.
            fcntl(s, F_SETFL, fcntl(s, F_GETFL) | O_NONBLOCK);
            connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
            fillers.push_back(s);
        }
        // Gives the handshakes time to fill the queue before the test's own connect; without the
        // pause that connect might take the free place and succeed.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The body runs before the members are destroyed, so the fillers close first and the listener
    // after them.
    ~SilentPeer() {
        for (int s : fillers) close(s);
    }
};

// Resolver, address cache and close mode are process-wide, so they are reset on both sides of each
// test. CreateChoosesTheKindByType leaves the close mode at 5 and CloseModeCutsAConnectShort
// leaves it at 1; a later connect must not see either.
class SalSocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        qor::sal::set_resolver(&fake_resolver);
        qor::sal::clear_address_cache();
        qorSALBody_Sock_SetCloseMode(0);
    }
    void TearDown() override {
        qorSALBody_Sock_SetCloseMode(0);
        qor::sal::clear_address_cache();
        qor::sal::set_resolver(nullptr);
    }
};

bool is_blocking(int fd) {
    // The flags belong to the open socket, so this sees what the connect call left behind as well
    // as what a test set itself.
    return (fcntl(fd, F_GETFL) & O_NONBLOCK) == 0;
}

}  // namespace

TEST_F(SalSocketTest, CreateChoosesTheKindByType) {
    struct Case {
        uint32_t type;
        int kind;
        int protocol;
    };
    // Zero means stream and the other values datagram. 0x80000000 is there because it turns
    // negative when read as a signed number, so a check for "greater than 0" would pick the wrong
    // kind.
    const Case cases[] = {{0, SOCK_STREAM, IPPROTO_TCP}, {1, SOCK_DGRAM, IPPROTO_UDP},
                          {0x80000000u, SOCK_DGRAM, IPPROTO_UDP}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type));
        CapturedLog log;
        const int32_t fd = qorSALBody_SockCreate(c.type);
        ASSERT_GE(fd, 0);
        int value = 0;
        socklen_t len = sizeof value;
        ASSERT_EQ(getsockopt(fd, SOL_SOCKET, SO_TYPE, &value, &len), 0);
        EXPECT_EQ(value, c.kind);
        ASSERT_EQ(getsockopt(fd, SOL_SOCKET, SO_PROTOCOL, &value, &len), 0);
        EXPECT_EQ(value, c.protocol);
        // The newline ends the number, so that descriptor 5 is not found in the line of descriptor
        // 57.
        EXPECT_EQ(log.count("SocketCreate:" + std::to_string(fd) + "\n"), 1);
        EXPECT_EQ(qorSALBody_SockClose(fd), 0);
    }
    // The result of close is dropped.
    EXPECT_EQ(qorSALBody_SockClose(-1), 0);
    EXPECT_EQ(qorSALBody_SockClose(1000), 0);
    EXPECT_EQ(qorSALBody_SockMultiGroup(), 0);
    // The setter answers with the mode it was given, and the mode stays in force until it is set
    // again.
    EXPECT_EQ(qorSALBody_Sock_SetCloseMode(5), 5);
    EXPECT_EQ(qor::sal::close_mode(), 5);
}

TEST_F(SalSocketTest, AddressResolutionAndCache) {
    struct Case {
        const char* host;
        int32_t result;
        uint32_t address;  // host order
        uint32_t lookups;  // made by this call
    };
    // The rows run in order against one cache entry, so each look-up count depends on the rows
    // before it. Moving the second "loop.test" row behind a numeric host, for example, would
    // change its count from 0 to 1.
    const Case cases[] = {
        {"loop.test", 0, 0x7F000001, 1},
        {"loop.test", 0, 0x7F000001, 0},   // from the cache
        {"10.1.2.3", 0, 0x0A010203, 1},    // dotted quad, not cached
        {"10.1.2.3", 0, 0x0A010203, 1},
        {"loop.test", 0, 0x7F000001, 1},   // the miss above invalidated the cache
        {"other.test", 0, 0x7F000002, 1},  // replaces the entry
        {"other.test", 0, 0x7F000002, 0},
        {"nowhere", -1, 0, 1},
        {"255.255.255.255", -1, 0, 1},     // the all-ones value is no address
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        // The counter runs on across calls, so each row compares a difference, not the total.
        const uint32_t before = qor::sal::name_lookups();
        sockaddr_in a;
        // The 0xEE fill exposes a field that was not written. Family, port and padding are checked
        // on failing rows too, so they have to be set even when the host gives no address.
        std::memset(&a, 0xEE, sizeof a);
        EXPECT_EQ(_getaddress(&a, c.host, 8080), c.result);
        EXPECT_EQ(qor::sal::name_lookups() - before, c.lookups);
        EXPECT_EQ(a.sin_family, AF_INET);
        EXPECT_EQ(a.sin_port, htons(8080));
        if (c.result == 0) {
            EXPECT_EQ(a.sin_addr.s_addr, htonl(c.address));
        }
        for (unsigned char z : a.sin_zero) EXPECT_EQ(z, 0);
    }
    // A name longer than the cache field is refused without a look-up.
    const std::string longName(300, 'a');
    const uint32_t before = qor::sal::name_lookups();
    sockaddr_in a;
    EXPECT_EQ(_getaddress(&a, longName.c_str(), 1), -1);
    EXPECT_EQ(_getaddress(&a, nullptr, 1), -1);
    // One comparison covers both refusals above: neither the 300-character name nor the null
    // pointer may reach the resolver.
    EXPECT_EQ(qor::sal::name_lookups(), before);
}

TEST_F(SalSocketTest, ConcurrentLookupsNeverMixNameAndAddress) {
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &wrong] {
            const char* host = (t % 2) ? "loop.test" : "other.test";
            const uint32_t want = (t % 2) ? 0x7F000001 : 0x7F000002;
            // Four threads make 2000 calls for two names, so the one cache entry and
            // fake_resolver's static hostent keep being replaced. A call that reads either while
            // another thread writes it could return the other name's address, and is then counted
            // in wrong.
            for (int i = 0; i < 500; ++i) {
                sockaddr_in a;
                if (_getaddress(&a, host, 1) != 0 || a.sin_addr.s_addr != htonl(want)) ++wrong;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(SalSocketTest, ConnectToAListener) {
    Listener listener;
    struct Case {
        const char* host;
    };
    // The first host is numeric and the second needs the resolver, so both ways to an address end
    // in a real connection.
    const Case cases[] = {{"127.0.0.1"}, {"loop.test"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        CapturedLog log;
        const int32_t fd = qorSALBody_SockCreate(0);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(is_blocking(fd));
        // The kernel completes the handshake from the listen queue, so this returns 0 before
        // accept is called further down on the same thread.
        EXPECT_EQ(qorSALBody_SockConnect(fd, c.host, listener.port, 3000), 0);
        EXPECT_TRUE(is_blocking(fd)) << "flags not restored";
        EXPECT_EQ(log.count("SockConnect 1\n"), 1);
        // This second marker depends on the host having been resolved: ConnectFailuresAndFlags
        // expects none for "nowhere".
        EXPECT_EQ(log.count("SockConnect 2\n"), 1);
        EXPECT_EQ(log.count("dwTimeout is 3000\n"), 1);
        EXPECT_EQ(log.count("socket's fcntl value is "), 1);

        // The connection carries data both ways.
        const int peer = accept(listener.fd, nullptr, nullptr);
        ASSERT_GE(peer, 0);
        bound_waits(peer);
        EXPECT_EQ(qorSALBody_SockSend(fd, "ping", 4), 4);
        char buf[8] = {};
        EXPECT_EQ(recv(peer, buf, sizeof buf, 0), 4);
        EXPECT_EQ(send(peer, "pong!", 5, 0), 5);
        EXPECT_EQ(qorSALBody_SockRecv(fd, buf, sizeof buf, 2000), 5);
        EXPECT_EQ(std::string(buf, 5), "pong!");
        close(peer);
        // An orderly close by the peer reads as 0, distinct from -1 for an error and -2 for a
        // time-out.
        EXPECT_EQ(qorSALBody_SockRecv(fd, buf, sizeof buf, 2000), 0) << "end of stream";
        // Sending into a closed connection is an error result, never a signal.
        for (int i = 0; i < 3; ++i) qorSALBody_SockSend(fd, "x", 1), qorSALBody_TaskSleep(10);
        // The first send after the peer's close may still be accepted locally. It provokes a
        // reset, and the 10 ms pauses in the loop let that arrive, so this fourth send has to
        // fail. A SIGPIPE with its default action would end the whole test program here.
        EXPECT_EQ(qorSALBody_SockSend(fd, "x", 1), -1);
        qorSALBody_SockClose(fd);
    }
}

TEST_F(SalSocketTest, ConnectFailuresAndFlags) {
    ClosedPort closed;
    struct Case {
        const char* what;
        const char* host;
        int32_t timeout;
        bool nonblockingBefore;
        // Upper limit on the connect attempts found in the log; 0 means that no attempt may be
        // logged.
        int attempts;
        long maxMs;
    };
    const Case cases[] = {
        {"unknown name", "nowhere", 4000, false, 0, 1000},
        {"unknown name, non-blocking", "nowhere", 4000, true, 0, 1000},
        // In progress first, then the refusal: one sleep, long before the time-out.
        {"refused", "127.0.0.1", 4000, false, 2, 3000},
        {"refused, non-blocking", "127.0.0.1", 4000, true, 2, 3000},
        {"zero time-out", "127.0.0.1", 0, false, 0, 1000},
        {"negative time-out", "127.0.0.1", -5, true, 0, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CapturedLog log;
        const int32_t fd = qorSALBody_SockCreate(0);
        ASSERT_GE(fd, 0);
        // Half of the rows start non-blocking, so a connect that simply cleared O_NONBLOCK at its
        // end would fail the comparison of the whole flag word below.
        if (c.nonblockingBefore) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        const int before = fcntl(fd, F_GETFL);
        const auto start = Clock::now();
        EXPECT_EQ(qorSALBody_SockConnect(fd, c.host, closed.port, c.timeout), -1);
        EXPECT_LT(elapsed_ms(start), c.maxMs) << "gave up late";
        EXPECT_EQ(fcntl(fd, F_GETFL), before);
        // A limit and not an exact count, because the refusal may already be reported by the first
        // attempt.
        EXPECT_LE(log.count("SockConnect - connect ret : "), c.attempts);
        if (c.attempts == 0) {
            EXPECT_EQ(log.count("SockConnect - connect ret : "), 0);
        }
        // Expected once for the time-outs 0 and -5 as well: the host is resolved and the marker
        // written, although no connect attempt follows.
        EXPECT_EQ(log.count("SockConnect 2\n"), std::string(c.host) == "nowhere" ? 0 : 1);
        qorSALBody_SockClose(fd);
    }
    EXPECT_EQ(qorSALBody_SockConnect(-1, "127.0.0.1", closed.port, 1000), -1);
}

TEST_F(SalSocketTest, ConnectToASilentPeerPollsUntilItsTimeOut) {
    SilentPeer silent;
    CapturedLog log;
    const int32_t fd = qorSALBody_SockCreate(0);
    ASSERT_GE(fd, 0);
    const auto start = Clock::now();
    EXPECT_EQ(qorSALBody_SockConnect(fd, "127.0.0.1", silent.listener.port, 1200), -1);
    const long took = elapsed_ms(start);
    // The figures fit pauses of 500 ms: attempts at 0, 500 and 1000 ms, then at 1500 ms the 1200
    // ms are used up. That gives three log lines and at least 1450 ms with some room for rounding;
    // the upper bound leaves space for a loaded machine.
    EXPECT_GE(took, 1450);
    EXPECT_LT(took, 6000);
    EXPECT_EQ(log.count("SockConnect - connect ret : "), 3);
    EXPECT_TRUE(is_blocking(fd));
    qorSALBody_SockClose(fd);
}

TEST_F(SalSocketTest, CloseModeCutsAConnectShort) {
    SilentPeer silent;
    const int32_t fd = qorSALBody_SockCreate(0);
    ASSERT_GE(fd, 0);
    // No ASSERT may stand between here and the join: its early return would destroy a joinable
    // thread, which terminates the program.
    std::thread closer([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        qorSALBody_Sock_SetCloseMode(1);
    });
    const auto start = Clock::now();
    EXPECT_EQ(qorSALBody_SockConnect(fd, "127.0.0.1", silent.listener.port, 10000), -1);
    const long took = elapsed_ms(start);
    closer.join();
    // The mode changes at about 200 ms but is noticed when the current pause ends, near 500 ms. An
    // earlier return would mean that the connect failed for some other reason.
    EXPECT_GE(took, 450);
    EXPECT_LT(took, 6000) << "the close mode did not cut the 10 s connect short";
    EXPECT_TRUE(is_blocking(fd));
    qorSALBody_SockClose(fd);
}

TEST_F(SalSocketTest, DatagramsBindSendToAndRecvFrom) {
    const int32_t rx = qorSALBody_SockCreate(1);
    const int32_t tx = qorSALBody_SockCreate(1);
    ASSERT_GE(rx, 0);
    ASSERT_GE(tx, 0);
    // The receive-from call takes no time-out argument, so the bound has to come from the socket
    // itself.
    bound_waits(rx);
    // Find a free port: bind to 0 first, then rebind a fresh socket to it.
    EXPECT_EQ(qorSALBody_SockBind(rx, 0), 0);
    sockaddr_in mine{};
    socklen_t len = sizeof mine;
    getsockname(rx, reinterpret_cast<sockaddr*>(&mine), &len);
    const uint16_t port = ntohs(mine.sin_port);
    EXPECT_EQ(mine.sin_addr.s_addr, htonl(INADDR_ANY));

    EXPECT_EQ(qorSALBody_SockBind(tx, 0), 0);
    getsockname(tx, reinterpret_cast<sockaddr*>(&mine), &len);
    // Left unconverted because the receive call reports the sender's port in network order,
    // whereas the port passed to the send call is in host order.
    const uint16_t txPort = mine.sin_port;  // network order

    EXPECT_EQ(qorSALBody_SockSendTo(tx, "hello", 5, "loop.test", port), 5);
    // The unknown host must fail before anything is sent; a stray datagram here would be read by
    // the second receive below.
    EXPECT_EQ(qorSALBody_SockSendTo(tx, "hello", 5, "nowhere", port), -1);
    char buf[16] = {};
    uint32_t from = 0;
    uint16_t fromPort = 0;
    EXPECT_EQ(qorSALBody_SockRecvFrom(rx, buf, sizeof buf, &from, &fromPort), 5);
    EXPECT_EQ(std::string(buf, 5), "hello");
    EXPECT_EQ(from, htonl(INADDR_LOOPBACK));
    EXPECT_EQ(fromPort, txPort);
    EXPECT_EQ(qorSALBody_SockSendTo(tx, "x", 1, "127.0.0.1", port), 1);
    // Both sender outputs are optional and may be null.
    EXPECT_EQ(qorSALBody_SockRecvFrom(rx, buf, sizeof buf, nullptr, nullptr), 1);

    // Binding a port in use fails and says so.
    const int32_t again = qorSALBody_SockCreate(1);
    CapturedLog log;
    // rx still holds the port, so it must stay open until after this call.
    EXPECT_EQ(qorSALBody_SockBind(again, port), -1);
    EXPECT_EQ(log.count("bsd socket error - bind -1, "), 1);
    qorSALBody_SockClose(again);
    qorSALBody_SockClose(rx);
    qorSALBody_SockClose(tx);
}

TEST_F(SalSocketTest, RecvTellsTimeOutFromError) {
    const int32_t rx = qorSALBody_SockCreate(1);
    ASSERT_EQ(qorSALBody_SockBind(rx, 0), 0);
    char buf[4];
    auto start = Clock::now();
    // With a 5000 ms time-out and a limit of 100 ms, the invalid descriptor has to be refused
    // before any waiting begins.
    EXPECT_EQ(qorSALBody_SockRecv(-1, buf, sizeof buf, 5000), -1);
    EXPECT_LT(elapsed_ms(start), 100) << "waited for descriptor -1";
    start = Clock::now();
    // -2 is the time-out result: the socket is bound and valid, and nothing was sent to it.
    EXPECT_EQ(qorSALBody_SockRecv(rx, buf, sizeof buf, 120), -2);
    EXPECT_GE(elapsed_ms(start), 110);
    // An fd_set holds descriptors below FD_SETSIZE, 1024 in glibc. Adding 5000 would write outside
    // the set, so the number has to be refused first.
    EXPECT_EQ(qorSALBody_SockRecv(5000, buf, sizeof buf, 10), -1) << "descriptor beyond a set";
    qorSALBody_SockClose(rx);
    EXPECT_EQ(qorSALBody_SockRecv(rx, buf, sizeof buf, 10), -1) << "closed descriptor";
}

TEST_F(SalSocketTest, SelectKeepsOnlyTheReadable) {
    // Three datagram sockets; only the middle one gets data.
    int32_t s[3];
    uint16_t ports[3];
    for (int i = 0; i < 3; ++i) {
        s[i] = qorSALBody_SockCreate(1);
        ASSERT_EQ(qorSALBody_SockBind(s[i], 0), 0);
        sockaddr_in a{};
        socklen_t len = sizeof a;
        getsockname(s[i], reinterpret_cast<sockaddr*>(&a), &len);
        ports[i] = ntohs(a.sin_port);
    }
    const int32_t tx = qorSALBody_SockCreate(1);

    SalTimeout wait{0, 100000};
    SalSockList list{3, {s[0], s[1], s[2]}};
    EXPECT_EQ(qorSALBody_SockSelect(&list, nullptr, nullptr, &wait), 0);
    EXPECT_EQ(list.nCount, 0);
    EXPECT_EQ(wait.nSeconds, 0);
    // Linux select writes the remaining time into its timeval, so the caller's pair survives only
    // if a copy is passed on. The pair is used again further down.
    EXPECT_EQ(wait.nMicroseconds, 100000) << "caller's pair changed";

    // This datagram is not read anywhere in the test, so s[1] stays readable for all the rows and
    // for the over-long list.
    ASSERT_EQ(qorSALBody_SockSendTo(tx, "d", 1, "127.0.0.1", ports[1]), 1);
    struct Case {
        const char* what;
        SalSockList list;
        int32_t result;
        SalSockList after;
    };
    // The result counts ready descriptors and the list counts entries. {s[1], s[0], s[1]} thus
    // answers 1 but keeps two entries.
    const Case cases[] = {
        {"one of three", {3, {s[0], s[1], s[2]}}, 1, {1, {s[1]}}},
        {"readable first", {2, {s[1], s[2]}}, 1, {1, {s[1]}}},
        {"duplicates kept in order", {3, {s[1], s[0], s[1]}}, 1, {2, {s[1], s[1]}}},
        {"stray descriptors skipped", {3, {-7, s[1], 99999}}, 1, {1, {s[1]}}},
        {"empty list", {0, {}}, 0, {0, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The call rewrites the list in place, so each row works on a copy.
        SalSockList l = c.list;
        SalTimeout t{0, 50000};
        EXPECT_EQ(qorSALBody_SockSelect(&l, nullptr, nullptr, &t), c.result);
        ASSERT_EQ(l.nCount, c.after.nCount);
        for (int32_t i = 0; i < l.nCount; ++i) EXPECT_EQ(l.aSock[i], c.after.aSock[i]) << i;
    }
    // A count beyond the list reads the whole list and no further.
    SalSockList full;
    full.nCount = 100;
    for (int32_t& fd : full.aSock) fd = s[0];
    // The single readable descriptor sits in the last place. Finding it shows that a count of 100
    // was cut to the 16 entries and not to something smaller.
    full.aSock[15] = s[1];
    EXPECT_EQ(qorSALBody_SockSelect(&full, nullptr, nullptr, &wait), 1);
    EXPECT_EQ(full.nCount, 1);
    EXPECT_EQ(full.aSock[0], s[1]);

    EXPECT_EQ(qorSALBody_SockSelect(nullptr, nullptr, nullptr, &wait), -1);
    for (int32_t fd : s) qorSALBody_SockClose(fd);
    qorSALBody_SockClose(tx);
}
