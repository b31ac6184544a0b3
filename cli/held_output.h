#pragma once

#include <streambuf>
#include <string>

namespace cli {

// A stream buffer that holds what is written until sync(), where the
// platform's buffer writes it out: a report then reaches the output whole,
// and a failure to write it is known at one place.
class HeldOutput : public std::streambuf {
 protected:
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      pending_ += traits_type::to_char_type(c);
    }
    return traits_type::not_eof(c);
  }

  std::streamsize xsputn(const char* data, std::streamsize size) override {
    pending_.append(data, static_cast<std::size_t>(size));
    return size;
  }

  std::string pending_;
};

}  // namespace cli
