// The desktop program links Debian's compiled libstb; the web build compiles the one
// part it uses from the same header.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
