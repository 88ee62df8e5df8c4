#include "shell/menu_texts.h"

#include <string>

#include "shell/run_state.h"
#include "site/project_links.h"

namespace qorel {

// The extern declaration in the header gives this const object external linkage; without that
// include, menu.cpp could not link to it. The final line break and the one print adds make the
// blank line above the choices.
const std::string_view usage_notice =
    "用户须知：\n"
    "此程序开源免费，如果您付费获取，请您立即举报商家。\n"
    "本程序的思路与所用的网站接口来自另一位作者的用户脚本，详情请在“6. 查看更多”中查看。\n"
    "\n"
    "\n"
    "使用本程序即表示您已阅读并同意最终用户许可协议（EULA）：首次启动时已向您展示，也可在“6. "
    "查看更多”中再次查看。\n"
    "（例如：协议禁止倒卖本程序，也禁止在不告知用户开源地址的情况下提供下载服务。）\n"
    "\n"
    "交流群：一群 100000001（已满）  二群 100000002\n"
    "如果想要指定开始下载的章节，请在输入目录页链接时按Ctrl+C。\n"
    "\n"
    "免责声明：\n"
    "本程序仅供学习和研究网络爬虫与网页处理技术之用，不得用于任何非法用途。\n"
    "使用本程序所产生的一切法律责任与风险均由使用者承担，与作者、协作者及贡献者无关。\n"
    "作者不对使用本程序所造成的任何损失或损害承担责任。\n";

std::string about_text() {
  std::string text =
      "作者：Qorel 下载器开发组\n"
      "版权所有 © Qorel 下载器开发组\n"
      "\n"
      "本程序依照 GNU 通用公共许可证第三版（GPLv3）发布，许可证全文见源码仓库中的 LICENSE.md。\n"
      "您可以依照该许可证使用、修改和传播本程序；修改或传播时，须保留版权声明并附上完整的许可证文本"
      "。\n"
      "\n"
      "本程序按“原样”提供，不附带任何形式的担保，作者不承担任何责任。\n"
      "\n"
      "免责声明：\n"
      "本程序仅供学习和研究网络爬虫与网页处理技术之用，不得用于任何非法用途。\n"
      "使用本程序所产生的一切法律责任与风险均由使用者承担，与作者、协作者及贡献者无关。\n"
      "作者不对使用本程序所造成的任何损失或损害承担责任。\n"
      "\n"
      "请遵守当地法律法规以及小说网站的使用条款；如有疑问，请咨询专业律师。\n"
      "\n";
  const project_links& links = built_in_project_links();
  const std::string source(links.source_repository);
  text += "灵感来源（用户脚本）：" + std::string(links.userscript_page) + "\n";
  text += "源码仓库：" + source + "\n";
  text += "镜像仓库：" + std::string(links.mirror_repository) + "\n";
  text += "作者的视频频道：" + std::string(links.video_channel) + "\n";
  text += "问题反馈：" + source + "/issues\n";
  text +=
      "反馈问题时请选择对应的问题类型。\n"
      "\n"
      "最终用户许可协议(EULA)：";
  text += process().eula_url;
  return text;
}

}  // namespace qorel
