// Keeps the library non-empty until the speed control lands.
namespace qor_speed_placeholder { int unused; }
