// The compilation unit that builds a shared precompiled header; it has no code of its own.
