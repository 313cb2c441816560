#include "driver/entry_point.h"

int main(int argc, char** argv) { return loopmixMain(argc, argv); }
