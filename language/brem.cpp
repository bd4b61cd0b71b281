// brem.cpp - the process entry.
int main() { return 0; }
