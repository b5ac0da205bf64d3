// The example server under load: starts qxserver, then CLIENTS threads of
// this process run EXCHANGES whole client exchanges against it in all (the
// negotiation, the wrapped message and reply, both MICs; a new connection
// each). Prints negotiations per second, the CPU time of the server and of
// the clients, and the server's resident memory every tenth of the run.
//
//   server_load_bench QXSERVER CONFIG LIBS CLIENTS EXCHANGES [LOGON]
//
// Without LOGON the clients use single sign-on. Linux only (/proc). With
// SERVER_LOAD_NO_CAP set the server gets no --max-connections (for a
// server from before that option, to compare).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "client_exchange.h"
#include "framework_start.h"
#include "socket.h"

extern char** environ;

namespace {

using qxexample::Clock;

// A field of /proc/PID/status in kB ("VmRSS").
long StatusKb(pid_t pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, field.size() + 1, field + ":") == 0) return std::stol(line.substr(field.size() + 1));
    }
    return -1;
}

// User plus system CPU seconds of a process, from /proc/PID/stat.
double CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string skip;
    for (int k = 3; k < 14; ++k) fields >> skip;
    double user = 0, system = 0;
    fields >> user >> system;
    return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double OwnCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Starts qxserver with its output in files; returns its pid and port.
pid_t StartServer(const std::string& server, const std::string& config, const std::string& libs, int clients,
                  std::uint16_t& port) {
    const std::string out = "/tmp/server_load_bench." + std::to_string(getpid()) + ".out";
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&files, 2, (out + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Above the clients: a client that reconnects at once may find the
    // thread of its last connection not yet gone.
    const std::string cap = std::to_string(clients + 16);
    std::vector<std::string> args = {server, "--config", config, "--libs", libs, "--port", "0"};
    if (std::getenv("SERVER_LOAD_NO_CAP") == nullptr) args.insert(args.end(), {"--max-connections", cap});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, server.c_str(), &files, nullptr, argv.data(), environ) != 0) {
        throw std::runtime_error("cannot start " + server);
    }
    posix_spawn_file_actions_destroy(&files);
    for (int k = 0; k < 600; ++k) {
        std::ifstream in(out);
        std::string line;
        if (std::getline(in, line) && line.compare(0, 13, "listening on ") == 0) {
            port = static_cast<std::uint16_t>(std::stoi(line.substr(13)));
            unlink(out.c_str());  // the server goes on writing to the unlinked file
            unlink((out + ".err").c_str());
            return pid;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGKILL);
    throw std::runtime_error("qxserver did not announce its port");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6 && argc != 7) {
        std::fprintf(stderr, "usage: server_load_bench QXSERVER CONFIG LIBS CLIENTS EXCHANGES [LOGON]\n");
        return 2;
    }
    const int clients = std::stoi(argv[4]);
    const int exchanges = std::stoi(argv[5]);
    try {
        qxexample::SocketLibrary sockets;
        std::uint16_t port = 0;
        const pid_t server = StartServer(argv[1], argv[2], argv[3], clients, port);
        const gssp_OID nego = qxexample::StartFramework(argv[2], argv[3]);
        qxexample::Credential cred;
        if (argc == 7) qxexample::AcquireLogonCredential(nego, argv[6], cred);

        std::atomic<int> next{0}, failures{0};
        std::mutex report_lock;
        std::vector<std::pair<int, long>> rss;  // (exchanges done, server's VmRSS in kB)
        rss.push_back({0, StatusKb(server, "VmRSS")});
        std::atomic<int> done{0};
        const double server_cpu_before = CpuSeconds(server), own_cpu_before = OwnCpuSeconds();
        const Clock::time_point start = Clock::now();
        std::vector<std::thread> threads;
        for (int t = 0; t < clients; ++t) {
            threads.emplace_back([&] {
                while (next.fetch_add(1) < exchanges) {
                    try {
                        qxexample::Socket socket = qxexample::ConnectLoopback(port);
                        qxexample::Context context;
                        qxexample::ClientExchange(socket, nego, cred.get(), "load", {false, false}, context);
                    } catch (const std::exception& e) {
                        if (failures.fetch_add(1) == 0) std::fprintf(stderr, "first failure: %s\n", e.what());
                    }
                    const int finished = done.fetch_add(1) + 1;
                    if (finished % (exchanges / 10 > 0 ? exchanges / 10 : 1) == 0) {
                        const std::lock_guard<std::mutex> guard(report_lock);
                        rss.push_back({finished, StatusKb(server, "VmRSS")});
                    }
                }
            });
        }
        for (std::thread& t : threads) t.join();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const double server_cpu = CpuSeconds(server) - server_cpu_before, own_cpu = OwnCpuSeconds() - own_cpu_before;
        const long threads_now = StatusKb(server, "Threads");
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);

        std::printf("clients %d, exchanges %d, failed %d\n", clients, exchanges, failures.load());
        std::printf("wall %.2f s: %.0f negotiations/s, %.2f ms per exchange per client\n", seconds,
                    exchanges / seconds, 1000.0 * seconds * clients / exchanges);
        std::printf("CPU: server %.2f s, clients %.2f s; (server + clients) / wall = %.2f cores busy of %ld\n",
                    server_cpu, own_cpu, (server_cpu + own_cpu) / seconds, sysconf(_SC_NPROCESSORS_ONLN));
        std::printf("server threads at the end: %ld\n", threads_now);
        std::printf("server VmRSS (kB) by exchanges done:");
        for (const auto& sample : rss) std::printf(" %d:%ld", sample.first, sample.second);
        std::printf("\n");
        return failures.load() == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "server_load_bench: %s\n", e.what());
        return 1;
    }
}
