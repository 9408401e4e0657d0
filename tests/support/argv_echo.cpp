// A tiny program for the process tests: argv_echo OUTFILE SLEEP_MS EXIT_CODE ARG...
// Waits SLEEP_MS, then writes each ARG to OUTFILE as "<length>:<bytes>\n" and ends with
// EXIT_CODE, so a test can see exactly which arguments arrived and when the program ended.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

int main(int argc, char** argv) {
    if (argc < 4) return 99;
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out) return 98;
    for (int i = 4; i < argc; ++i) std::fprintf(out, "%zu:%s\n", std::strlen(argv[i]), argv[i]);
    std::fclose(out);
    return std::atoi(argv[3]);
}
