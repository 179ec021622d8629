#pragma once
// Texts for the codes the table engine leaves in os::LastError() and LastRecordError(): the code in hex and what
// it means, for error messages.
#include <cstdint>
#include <string>

namespace ktbltool {
// "0x2000000B (not a valid table file)"; a code without a known meaning gives the hex alone.
std::string DescribeCode(uint32_t code);
} // namespace ktbltool
