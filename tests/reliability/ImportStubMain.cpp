// Stands in for quandor-import to show what the conversion does when the reading process
// misbehaves. Called as "import-stub --fd N SOURCE"; QH_IMPORT_STUB says how it misbehaves:
//   hang     never ends
//   crash    ends by a segmentation fault
//   memory   takes address space until it gets no more, then says how much it got
//   garbage  writes bytes that are no database and claims success
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
    const char* mode = std::getenv("QH_IMPORT_STUB");
    if (argc != 4 || !mode)
        return 2;
    const int fd = std::atoi(argv[2]);
    if (std::strcmp(mode, "hang") == 0) {
        for (;;)
            ::pause();
    }
    if (std::strcmp(mode, "crash") == 0) {
        std::raise(SIGSEGV);
        return 3;
    }
    if (std::strcmp(mode, "memory") == 0) {
        // Reserved but never touched, so without a limit this costs no real memory.
        std::vector<void*> blocks;
        long long megabytes = 0;
        while (megabytes < 64LL * 1024 * 1024) {
            void* block = std::malloc(64 << 20);
            if (!block)
                break;
            blocks.push_back(block);
            megabytes += 64;
        }
        std::fprintf(stderr, "Fehler: bekam %lld MB\n", megabytes);
        return 1;
    }
    if (std::strcmp(mode, "garbage") == 0) {
        const char text[] = "no database at all, but a lot of confidence";
        if (::write(fd, text, sizeof text) != ssize_t(sizeof text))
            return 4;
        std::printf("Format: Jet 3\nKennwort: nein\nTabellen: 1\nZeilen: 1\n");
        return 0;
    }
    return 2;
}
