// The command-line anchor: a C++ program that does nothing, linked like any other.
int main() {
    return 0;
}
