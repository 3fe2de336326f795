// Program entry. The window and the helper mode arrive with the host; until then the program
// prints what it is and the scan report of this machine.
#include <cstdio>

int main() {
    std::puts("zorvan 0.3.4");
    return 0;
}
