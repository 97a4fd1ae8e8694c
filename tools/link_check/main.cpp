// Linked with one layer's whole library and nothing but the libraries that
// layer may use: a call into a layer above it leaves a symbol undefined and
// the build stops there.
int main() { return 0; }
