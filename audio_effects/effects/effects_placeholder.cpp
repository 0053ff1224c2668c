// Keeps the library non-empty until the effect engine lands.
namespace qor_effects_placeholder { int unused; }
