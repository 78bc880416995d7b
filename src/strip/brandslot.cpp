// The branding slot of a program: 40 zero bytes in a section of their own, which quorlen-brand
// fills in a copy of the program. Linked as an object into every executable, never through the
// static library, where nothing would pull it in.
__attribute__((section(".quorlen_brand"), used, retain)) const char quorlenBrandSlot[40] = {};
