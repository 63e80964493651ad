#include <cstdio>
int main() {
    std::fputs("twl: no commands yet\n", stderr);
    return 2;
}
