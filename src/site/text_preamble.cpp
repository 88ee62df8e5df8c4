/*
 * Joins the constant notice and credit lines with the caller's three parts by plain appending, so
 * an empty part still leaves a blank line and line breaks inside a part pass through unchanged.
 */
#include "site/text_preamble.h"

namespace qorel {

const std::array<std::string_view, 4> attribution_lines = {
    "本书由 Qorel 下载器下载，下载器作者：Qorel 开发组",
    "开源仓库地址:https://code.qorel-downloader.example/qorel/qorel-downloader",
    "镜像仓库地址:https://mirror.qorel-downloader.example/qorel/qorel-downloader",
    "qorel-dev@qorel-downloader.example",
};

std::string text_preamble(std::string_view title, std::string_view info, std::string_view intro) {
  std::string text = "如果需要小说更新，请勿修改文件名\n";
  for (auto line : attribution_lines) {
    text += line;
    text += '\n';
  }
  text += '\n';
  for (auto part : {title, info, intro}) {
    text += part;
    text += '\n';
  }
  return text;
}

}  // namespace qorel
