// Keeps the library non-empty until its services land.
namespace qor_sal_placeholder { int unused; }
