/*
 * Turns the tally of a book's pictures into its accessibility record, whose Chinese summary ends
 * with a sentence chosen by the two flags.
 */
#include "epub/accessibility.h"

namespace qorel {

epub_accessibility novel_accessibility(const picture_tally& pictures) {
  epub_accessibility access;
  access.visual = pictures.pictures > 0;
  // A book without pictures never claims alternative text.
  access.alternative_text = access.visual && pictures.all_described();
  access.summary =
      "本书为小说，正文全部是文字，可由朗读软件读出；各章有标题，按阅读顺序排列，并附有目录。";
  if (!access.visual) {
    access.summary += "书中没有图片。";
  } else if (access.alternative_text) {
    access.summary += "书中图片均有替代文字。";
  } else {
    access.summary += "书中部分图片（如插图）没有替代文字。";
  }
  return access;
}

}  // namespace qorel
