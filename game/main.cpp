// Program entry (grown by the application frame).
int main(int, char**) { return 0; }
