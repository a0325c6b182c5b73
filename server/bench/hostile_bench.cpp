// What hostile clients cost the server: its peak memory (VmHWM) while 16 clients at once send
// endless chunked bodies, 2,700-range requests, 95,000-member objects and 2,000,000 header
// lines; how fast the object is refused; and how fast /health answers while 200 clients drip
// bytes. The baseline, measured in the same run, is the peak memory of a server that took 16
// full-size valid uploads at once and served them back. Not run by ctest:
//
//     build/server/server_hostile_bench
//
// The last line is the worst attack's peak memory as a ratio to the baseline.

#include "quiz_fixtures.h"
#include "raw_connection.h"
#include "server_process.h"
#include "temp_dir.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

using namespace vastelo::server::testing;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kParallel = 16;
constexpr std::size_t kMiB = 1024 * 1024;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A fresh server with no rate limits, `work` run against it, and its peak memory in MiB.
double peakMiB(const std::function<void(ServerProcess &)> &work)
{
    TempDir dir;
    ServerProcess server({"--db", "sqlite:" + dir.file("bench.sqlite"), "--count-limit", "0",
                          "--upload-limit", "0"});
    work(server);
    return server.peakMemoryKiB() / 1024.0;
}

void inParallel(const std::function<void(int)> &client)
{
    std::vector<std::thread> threads;
    for (int i = 0; i < kParallel; ++i)
        threads.emplace_back(client, i);
    for (auto &thread : threads)
        thread.join();
}

std::string uploadRequest(const IssuedCode &code, const std::string &body, bool chunked)
{
    const std::string part = "--b0\r\nContent-Disposition: form-data; name=\"myfile\"; "
                             "filename=\"" +
                             code.code + ".json\"\r\n\r\n";
    std::string head = "POST /apps/quiz/uploadQuiz.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                       "Content-Type: multipart/form-data; boundary=b0\r\nX-Owner-Token: " +
                       code.token + "\r\n";
    if (chunked)
        return head + "Transfer-Encoding: chunked\r\n\r\n";
    const std::string whole = part + body + "\r\n--b0--\r\n";
    return head + "Content-Length: " + std::to_string(whole.size()) + "\r\n\r\n" + whole;
}

std::string chunk(const std::string &data)
{
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", data.size());
    return size + data + "\r\n";
}

} // namespace

int main()
{
    const std::string fullQuiz = quizJson(100, 600);

    const double baseline = peakMiB([&](ServerProcess &server) {
        inParallel([&](int) {
            auto client = server.client();
            const IssuedCode code = shareQuiz(*client, fullQuiz);
            for (int i = 0; i < 4; ++i)
                downloadQuiz(*client, code.code);
        });
    });
    std::printf("baseline: 16 uploads of %zu bytes and their downloads: peak %.1f MiB\n",
                fullQuiz.size(), baseline);

    std::vector<double> peaks;
    const auto report = [&](const char *name, double peak) {
        peaks.push_back(peak);
        std::printf("%s: peak %.1f MiB (limit 64 MiB)\n", name, peak);
    };

    report("16 chunked uploads of 600 MiB each", peakMiB([&](ServerProcess &server) {
               auto client = server.client();
               const IssuedCode code = requestCode(*client);
               const std::string padding = chunk(std::string(64 * 1024, ' '));
               inParallel([&](int) {
                   RawConnection connection(server.port());
                   connection.send(uploadRequest(code, "", true));
                   for (std::size_t sent = 0;
                        sent < 600 * kMiB && connection.send(padding, 2000ms); sent += 64 * 1024) {
                   }
               });
           }));

    std::string ranges = "Range: bytes=0-0";
    for (int i = 1; i < 2700; ++i)
        ranges += "," + std::to_string(i * 300) + "-" + std::to_string(i * 300 + 1);
    report("16 requests of 2,700 ranges on a full quiz", peakMiB([&](ServerProcess &server) {
               auto client = server.client();
               const IssuedCode code = shareQuiz(*client, fullQuiz);
               inParallel([&](int) {
                   RawConnection connection(server.port());
                   connection.send("GET /apps/quiz/uploadedQuiz/" + code.code +
                                   ".json HTTP/1.1\r\nHost: 127.0.0.1\r\n" + ranges + "\r\n\r\n");
                   connection.reply();
               });
           }));

    std::string members = "[{";
    for (int i = 0; i < 95000; ++i)
        members += (i ? ",\"" : "\"") + std::to_string(i) + "\":0";
    members += "}]";
    std::atomic<long> worstMicros{0};
    double validMs = 0;
    report("16 uploads of a 95,000-member object", peakMiB([&](ServerProcess &server) {
               auto client = server.client();
               const IssuedCode code = requestCode(*client);
               // A valid quiz of about the same size, for comparison.
               std::string big = "[";
               while (big.size() + 2000 < members.size())
                   big += std::string(big.size() > 1 ? "," : "") + "{\"Q\":\"" +
                          std::string(590, 'q') + "\"}";
               big.resize(big.size());
               big += "]";
               const auto validStart = Clock::now();
               RawConnection valid(server.port());
               valid.send(uploadRequest(code, big.size() > 2 ? big : "[{}]", false));
               valid.reply();
               validMs = msSince(validStart);
               inParallel([&](int) {
                   RawConnection connection(server.port());
                   const std::string request = uploadRequest(code, members, false);
                   connection.send(request.substr(0, request.size() - 1));
                   const auto start = Clock::now(); // from the last byte sent
                   connection.send(request.substr(request.size() - 1));
                   connection.reply();
                   const long micros =
                       std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start)
                           .count();
                   long seen = worstMicros;
                   while (micros > seen && !worstMicros.compare_exchange_weak(seen, micros)) {
                   }
               });
           }));
    std::printf("95,000-member object refused in at most %.1f ms of 16 at once (limit 50 ms); "
                "one valid upload of its size took %.1f ms\n",
                worstMicros / 1000.0, validMs);

    std::string block;
    for (int i = 0; i < 10000; ++i)
        block += "X-A: b\r\n";
    report("16 requests of 2,000,000 header lines", peakMiB([&](ServerProcess &server) {
               inParallel([&](int) {
                   RawConnection connection(server.port());
                   connection.send("GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n");
                   for (int lines = 0; lines < 2000000 && connection.send(block, 2000ms);
                        lines += 10000) {
                   }
               });
           }));

    double worstHealthMs = 0;
    report("200 clients dripping a byte each 100 ms", peakMiB([&](ServerProcess &server) {
               std::vector<std::unique_ptr<RawConnection>> slow;
               for (int i = 0; i < 200; ++i) {
                   slow.push_back(std::make_unique<RawConnection>(
                       server.port(), "127.0.0." + std::to_string(2 + i % 10)));
                   slow.back()->send("GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ");
               }
               const auto end = Clock::now() + 3s;
               while (Clock::now() < end) {
                   for (auto &connection : slow)
                       connection->send("x", 10ms);
                   const auto start = Clock::now();
                   RawConnection health(server.port());
                   health.send("GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
                   if (statusOf(health.reply(2000ms)) == 200)
                       worstHealthMs = std::max(worstHealthMs, msSince(start));
                   else
                       worstHealthMs = 1e9;
                   std::this_thread::sleep_for(100ms);
               }
           }));
    std::printf("/health answered in at most %.1f ms while they dripped (limit 1000 ms)\n",
                worstHealthMs);

    const double worst = *std::max_element(peaks.begin(), peaks.end());
    std::printf("ratio %.2f (goal 1.0)\n", worst / baseline);
    return 0;
}
