#include "modes/download_request.h"

#include <string_view>

#include "site/book_reference.h"

namespace qorel {

book_ref book_ref_for_id(std::string id, const endpoints& site) {
  std::string page_url = book_page_url(id, site);
  return {std::move(id), std::move(page_url)};
}

namespace {

// The digits after "/page/" in the address's path; empty when there are none. A book page on
// any origin names its book there (an origin's port is digits too).
std::string id_after_page_marker(std::string_view url) {
  constexpr std::string_view marker = "/page/";
  const std::size_t at = url.find(marker);
  if (at == std::string_view::npos) return {};
  const std::string_view rest = url.substr(at + marker.size());
  std::size_t end = 0;
  while (end < rest.size() && rest[end] >= '0' && rest[end] <= '9') ++end;
  return std::string(rest.substr(0, end));
}

}  // namespace

book_ref book_ref_for_url(std::string page_url, const endpoints& site) {
  std::string id = id_after_page_marker(page_url);
  if (id.empty()) id = book_id_from_url(page_url, site);
  return {std::move(id), std::move(page_url)};
}

}  // namespace qorel
