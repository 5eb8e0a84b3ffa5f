// qh-test-relay TARGET: a relay on 127.0.0.1 to a PostgreSQL server (a Unix socket path, or
// 127.0.0.1:PORT), steered by lines on standard input, for trying the program by hand against a
// slow or silent server. It prints "port N" first; then it takes
//   delay TO_SERVER_MS TO_CLIENT_MS | hold | release | cut | cut-at-reply TEXT | quit
#include "TcpRelay.h"

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qh-test-relay SOCKET-PATH|127.0.0.1:PORT\n");
        return 2;
    }
    qh::test::TcpRelay relay(argv[1]);
    if (relay.port() == 0) {
        std::fprintf(stderr, "qh-test-relay: cannot listen on 127.0.0.1\n");
        return 1;
    }
    std::printf("port %d\n", relay.port());
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "delay") {
            int toServer = 0;
            int toClient = 0;
            words >> toServer >> toClient;
            relay.SetDelay(toServer, toClient);
        } else if (command == "hold") {
            relay.Hold();
        } else if (command == "release") {
            relay.Release();
        } else if (command == "cut") {
            relay.CutAll();
        } else if (command == "cut-at-reply") {
            std::string text;
            std::getline(words >> std::ws, text);
            relay.CutAt(qh::test::TcpRelay::Direction::ToClient, text, false);
        } else if (command == "quit") {
            break;
        } else if (!command.empty()) {
            std::fprintf(stderr, "qh-test-relay: unknown command %s\n", command.c_str());
        }
    }
    return 0;
}
