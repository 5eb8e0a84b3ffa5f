/*
 * Passes the command line to qh::Main and returns its result as the exit code.
 */
#include "shell/Startup.h"

int main(int argc, char** argv) {
    return qh::Main(argc, argv);
}
