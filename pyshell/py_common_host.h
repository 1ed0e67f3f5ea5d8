#pragma once
// Runtime start-up step of the module entry.

// Loads or attaches to the .NET runtime. 0 on success; -1 with TypeError set on failure.
int initialize_clr_host(const char* runtime_version, const char* assembly_name, bool debug, const char* maker_word,
                        const char* product_word);
