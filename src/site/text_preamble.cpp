#include "site/text_preamble.h"

#include "site/project_links.h"

namespace qorel {

std::string text_preamble(std::string_view title, std::string_view info, std::string_view intro) {
  const project_links& links = built_in_project_links();
  std::string text = "如果需要小说更新，请勿修改文件名\n";
  text += "本书由 Qorel 下载器下载，下载器作者：Qorel 开发组\n";
  text += "开源仓库地址:" + std::string(links.source_repository) + "\n";
  text += "镜像仓库地址:" + std::string(links.mirror_repository) + "\n";
  text += std::string(links.contact_mail) + "\n";
  text += '\n';
  for (auto part : {title, info, intro}) {
    text += part;
    text += '\n';
  }
  return text;
}

}  // namespace qorel
