// main.cpp: the entry function of Plastivox.
#include "RunApplication.h"

// Laptops with switchable graphics run us on the discrete GPU when this symbol is exported.
extern "C" {
#ifdef _WIN32
__declspec(dllexport)
#else
__attribute__((visibility("default")))
#endif
unsigned long NvOptimusEnablement = 0x00000001;
}

int main(int argc, char** argv) { return Plastivox::RunApplication(argc, argv); }
