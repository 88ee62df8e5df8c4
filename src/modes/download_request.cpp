#include "modes/download_request.h"

#include "site/book_reference.h"

namespace qorel {

book_ref book_ref_for_id(std::string id) {
  std::string page_url = book_page_url(id);
  return {std::move(id), std::move(page_url)};
}

book_ref book_ref_for_url(std::string page_url) {
  std::string id = book_id_from_url(page_url);
  return {std::move(id), std::move(page_url)};
}

}  // namespace qorel
