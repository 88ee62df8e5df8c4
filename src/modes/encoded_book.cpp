/*
 * Encodes a book piece by piece and holds the bytes in blocks. Each piece goes through the encoder
 * into a reused buffer, then to the blocks and, if asked for, to the chapter counter. Finishing
 * flushes the encoder the same way and settles the count; hashing and writing then walk the blocks
 * in order.
 */
#include "modes/encoded_book.h"

#include "platform/digest.h"

namespace qorel {
namespace {

// Large enough that a book of thousands of chapters has few blocks, small enough to be the only
// memory a book holds beyond its own bytes.
constexpr std::size_t block_size = std::size_t{1} << 20;

}  // namespace

encoded_book::encoded_book(const std::string& encoding) : encoder_(encoding), encoding_(encoding) {}

// Call it before the first piece: the counter sees only what is added afterwards.
void encoded_book::count_chapters(const std::string& counting_encoding,
                                  const std::vector<std::string>& titles) {
  std::optional<text_encoder> own;
  // Without an encoder of its own, the counter reads the very bytes the book keeps.
  if (counting_encoding != encoding_) own.emplace(counting_encoding);
  counting_.emplace(chapter_count{std::move(own), text_chapter_counter(counting_encoding, titles),
                                  std::string()});
}

void encoded_book::keep(std::string_view bytes) {
  size_ += bytes.size();
  while (!bytes.empty()) {
    // A piece of 1.5 blocks added to an empty book fills one block and half of the next.
    if (blocks_.empty() || blocks_.back().size() == block_size) {
      blocks_.emplace_back();
      blocks_.back().reserve(block_size);
    }
    std::string& block = blocks_.back();
    const std::size_t room = std::min(block_size - block.size(), bytes.size());
    block.append(bytes.substr(0, room));
    bytes.remove_prefix(room);
  }
}

void encoded_book::count(std::string_view utf8_text, std::string_view encoded) {
  if (!counting_) return;
  if (!counting_->own_encoder) {
    counting_->counter.add(encoded);
    return;
  }
  counting_->piece.clear();
  // The flag is already set when the final flush arrives here, so this encoder is flushed too
  // instead of being given empty text.
  if (finished_) {
    counting_->own_encoder->finish(counting_->piece);
  } else {
    counting_->own_encoder->add(utf8_text, counting_->piece);
  }
  counting_->counter.add(counting_->piece);
}

void encoded_book::add(std::string_view utf8_text) {
  if (finished_) return;
  piece_.clear();
  encoder_.add(utf8_text, piece_);
  keep(piece_);
  count(utf8_text, piece_);
}

void encoded_book::finish() {
  if (finished_) return;
  finished_ = true;
  piece_.clear();
  encoder_.finish(piece_);
  keep(piece_);
  count({}, piece_);
  if (counting_) counted_ = counting_->counter.finish();
  counting_.reset();
  // Assigning a new string, unlike clearing, lets go of the buffer's memory.
  piece_ = std::string();
}

std::string encoded_book::sha256_hex() const {
  sha256_hasher digest;
  for (const std::string& block : blocks_) digest.update(block);
  return digest.finish_hex();
}

void encoded_book::write_to(const fs::path& path) const {
  write_pieces(path, [this](const piece_sink& write) {
    for (const std::string& block : blocks_) write(block);
  });
}

}  // namespace qorel
