// delay_relay LISTEN_PORT TARGET_PORT DELAY_US: a TCP relay on 127.0.0.1 that holds every
// chunk of bytes for DELAY_US microseconds in each direction before passing it on, so that a
// server on this machine answers as if it stood across a network (0.2 ms each way is a
// LAN's round trip of 0.4 ms). Chunks are held side by side, not one after the other: the
// relay adds latency, not a limit on throughput. It runs until it is killed.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Chunk {
    Clock::time_point due;
    std::vector<char> bytes;  // empty: the sender closed
};

// One direction of one connection: a reader that stamps what arrives and a writer that passes
// it on once its time has come.
class Direction {
  public:
    Direction(int from, int to, std::chrono::microseconds delay)
        : from_(from), to_(to), delay_(delay) {}

    void Read() {
        std::vector<char> buffer(65536);
        for (;;) {
            const ssize_t n = read(from_, buffer.data(), buffer.size());
            Chunk chunk{Clock::now() + delay_, {}};
            if (n > 0) chunk.bytes.assign(buffer.data(), buffer.data() + n);
            {
                std::lock_guard lock(mutex_);
                queue_.push_back(std::move(chunk));
            }
            ready_.notify_one();
            if (n <= 0) return;
        }
    }

    void Write() {
        for (;;) {
            Chunk chunk;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [&] { return !queue_.empty(); });
                chunk = std::move(queue_.front());
                queue_.pop_front();
            }
            std::this_thread::sleep_until(chunk.due);
            if (chunk.bytes.empty()) {
                shutdown(to_, SHUT_WR);
                return;
            }
            std::size_t sent = 0;
            while (sent < chunk.bytes.size()) {
                const ssize_t n = write(to_, chunk.bytes.data() + sent, chunk.bytes.size() - sent);
                if (n <= 0) {
                    shutdown(from_, SHUT_RD);
                    return;
                }
                sent += static_cast<std::size_t>(n);
            }
        }
    }

  private:
    int from_, to_;
    std::chrono::microseconds delay_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Chunk> queue_;
};

void NoDelay(int fd) {
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

void Serve(int client, int target_port, std::chrono::microseconds delay) {
    const int server = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(target_port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (server < 0 || connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::perror("delay_relay: connect");
        close(client);
        if (server >= 0) close(server);
        return;
    }
    NoDelay(client);
    NoDelay(server);
    Direction up(client, server, delay), down(server, client, delay);
    std::thread threads[] = {std::thread([&] { up.Read(); }), std::thread([&] { up.Write(); }),
                             std::thread([&] { down.Read(); }), std::thread([&] { down.Write(); })};
    for (std::thread& t : threads)
        t.join();
    close(client);
    close(server);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: delay_relay LISTEN_PORT TARGET_PORT DELAY_US\n");
        return 2;
    }
    const int listen_port = std::atoi(argv[1]), target_port = std::atoi(argv[2]);
    const std::chrono::microseconds delay(std::atol(argv[3]));
    std::signal(SIGPIPE, SIG_IGN);
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(listen_port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (listener < 0 ||
        bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 16) != 0) {
        std::perror("delay_relay: listen");
        return 1;
    }
    for (;;) {
        const int client = accept(listener, nullptr, nullptr);
        if (client < 0) continue;
        std::thread(Serve, client, target_port, delay).detach();
    }
}
