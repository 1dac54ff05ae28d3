#pragma once
// The burning libraries' headers in the one order C++ accepts: libburn declares its names
// in namespace burn when compiled as C++, libisofs declares its own copy of struct
// burn_source at global scope, and libisoburn's declarations name libburn's types without
// a namespace. Included by the .cpp files of this folder only.
#include <cstdint>
#include <libisofs/libisofs.h>
#include <libburn/libburn.h>
using namespace burn;
#include <libisoburn/libisoburn.h>
