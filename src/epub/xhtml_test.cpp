#include "epub/xhtml.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>

namespace qorel {
namespace {

// Whether `markup` is well-formed, namespace-correct XML when placed inside an XHTML element.
bool well_formed_in_xhtml(const std::string& markup) {
  std::string document = "<div xmlns=\"http://www.w3.org/1999/xhtml\">" + markup + "</div>";
  xmlParserCtxtPtr context = xmlNewParserCtxt();
  xmlDocPtr doc = xmlCtxtReadMemory(context, document.data(), static_cast<int>(document.size()),
                                    nullptr, "UTF-8", XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  bool ok = doc && context->wellFormed && context->nsWellFormed;
  xmlFreeDoc(doc);
  xmlFreeParserCtxt(context);
  return ok;
}

TEST(EscapeXmlText, EscapesMarkupAndDropsWhatXmlForbids) {
  struct row {
    std::string input;
    std::string expected;
  };
  const row rows[] = {
      {"A & B <C> \"D\"", "A &amp; B &lt;C&gt; &quot;D&quot;"},
      {"第一章：开始", "第一章：开始"},
      {std::string("a\0b\x01\tc\r\n", 8), "ab\tc\r\n"},
      {"x\xC2\x85y\x7Fz", "xyz"},                        // C1 control and DEL dropped
      {"bad\xFF\xC3(", "bad\xEF\xBF\xBD\xEF\xBF\xBD("},  // invalid UTF-8 replaced
      {"\xEF\xBF\xBE!", "!"},                            // U+FFFE
  };
  for (const row& r : rows) EXPECT_EQ(escape_xml_text(r.input), r.expected) << r.input;
}

TEST(ToXhtmlFragment, RepairsSloppyMarkupIntoXhtml) {
  struct row {
    const char* html;
    const char* expected;
  };
  const row rows[] = {
      {"<p>一</p><p>二</p>", "<p>一</p><p>二</p>"},
      {"<p>line<br>next<BR>last", "<p>line<br/>next<br/>last</p>"},
      {"<p class=x id=a1>t</p>", "<p class=\"x\" id=\"a1\">t</p>"},
      {"Tom &amp; Jerry & co &lt;3 &nbsp;&hellip;&copy;",
       "Tom &amp; Jerry &amp; co &lt;3 \xC2\xA0\xE2\x80\xA6\xC2\xA9"},
      {"&unknown; &#65;&#x4e00;", "&amp;unknown; A\xE4\xB8\x80"},
      {"<p>a<p>b</div>", "<p>a</p><p>b</p>"},
      {"<hr><img src=\"images/a.png\">",
       "<hr/><img src=\"images/a.png\" alt=\"\" class=\"qorel-block-picture\"/>"},
      {"<table><tr><td colspan=2>x</td></tr></table>",
       "<table><tr><td colspan=\"2\">x</td></tr></table>"},
      // Unknown elements give way to their content.
      {"<p><font color=red>red</font><custom-tag a=1>word</custom-tag></p>", "<p>redword</p>"},
      {"<!-- note --><p>kept</p>", "<p>kept</p>"},
      // Blocks inside inline-only elements give way to their content.
      {"<p>Word<o:p></o:p></p>", "<p>Word</p>"},
      {"<span><p>a</p><div>b<hr></div></span>", "<span>ab</span>"},
      {"<p>a\x01"
       "b\x0c"
       "c</p>",
       "<p>abc</p>"},
  };
  for (const row& r : rows) {
    std::string out = to_xhtml_fragment(r.html);
    EXPECT_EQ(out, r.expected) << r.html;
    EXPECT_TRUE(well_formed_in_xhtml(out)) << out;
  }
}

TEST(ToXhtmlFragment, DropsActiveContent) {
  struct row {
    const char* html;
    const char* expected;
  };
  const row rows[] = {
      {"<p>a</p><script>alert(1)</script><p>b</p>", "<p>a</p><p>b</p>"},
      {"<p onclick=\"x()\" onmouseover=y style=\"background:url(http://t/)\">t</p>", "<p>t</p>"},
      {"<a href=\"javascript:alert(1)\">x</a>", "<a>x</a>"},
      {"<a href=\" JaVa\tScript:alert(1)\">x</a>", "<a>x</a>"},
      {"<a href=\"https://example.com/?a=1&b=2\">x</a>",
       "<a href=\"https://example.com/?a=1&amp;b=2\">x</a>"},
      {"<iframe src=\"http://evil\"></iframe><object data=x></object><embed src=y>t", "t"},
      {"<style>p{}</style><noscript><p>n</p></noscript><svg><script>1</script></svg>t", "t"},
      {"<form action=/x>f<input name=q><button>b</button></form>", "f"},
      {"<img src=\"http://tracker/p.gif\"><img src=\"//cdn/x.png\">t", "t"},
  };
  for (const row& r : rows) {
    std::string out = to_xhtml_fragment(r.html);
    EXPECT_EQ(out, r.expected) << r.html;
    EXPECT_TRUE(well_formed_in_xhtml(out)) << out;
  }
}

TEST(ToXhtmlFragment, HostileInputStillGivesWellFormedOutput) {
  const std::string inputs[] = {
      "",
      "plain text only",
      "<p id=1>bad id</p><p id=x>dup</p><p id=x>dup</p>",
      "</body></html><p>after</p><body onload=x()><p>more</p>",
      "<p attr=\"\xFF\xFE\">\xC0\xAF</p>",
      "<<<>>>&&&\"'",
      "<![CDATA[x]]><?php echo 1; ?><p xml:lang=en xmlns:foo=\"u\" foo:bar=1>t</p>",
      "<p>Word<o:p></o:p></p><st1:place>x</st1:place>",
      std::string("<p>nul\0in</p>", 13),
  };
  for (const std::string& input : inputs) {
    std::string out = to_xhtml_fragment(input);
    EXPECT_TRUE(well_formed_in_xhtml(out)) << input << " -> " << out;
    EXPECT_EQ(out.find("onload"), std::string::npos);
  }
  EXPECT_EQ(to_xhtml_fragment("<p id=1>a</p><p id=x>b</p><p id=x>c</p>"),
            "<p>a</p><p id=\"x\">b</p><p>c</p>");
}

// With an image source every image goes where it says; one it cannot give leaves its alt text
// (escaped), or "[插图]" when the alt text is missing or blank.
TEST(ToXhtmlFragment, ImagesGoWhereTheSourceSaysOrLeaveTheirAltText) {
  std::vector<std::string> asked;
  const image_source images = [&](const std::string& src) -> std::optional<std::string> {
    asked.push_back(src);
    if (src.find("ok") == std::string::npos) return std::nullopt;
    return "images/copy.png";
  };
  struct image_case {
    std::string html;
    std::string xhtml;
  };
  const image_case cases[] = {
      {"<p>a<img src=\"http://img.example/ok.png\" alt=\"图\" onerror=\"x()\">b</p>",
       "<p>a<img src=\"images/copy.png\" alt=\"图\"/>b</p>"},
      {"<p><img src=\"/local/ok.gif\"></p>",
       "<p><img src=\"images/copy.png\" alt=\"\" class=\"qorel-block-picture\"/></p>"},
      {"<p>a<img src=\"http://img.example/gone.png\" alt=\"地图 <A&B>\">b</p>",
       "<p>a地图 &lt;A&amp;B&gt;b</p>"},
      {"<p><img src=\"//cdn.example/gone.png\" alt=\"  \"><img></p>", "<p>[插图][插图]</p>"},
  };
  for (const image_case& c : cases) {
    std::string out = to_xhtml_fragment(c.html, images);
    EXPECT_EQ(out, c.xhtml) << c.html;
    EXPECT_TRUE(well_formed_in_xhtml(out)) << out;
  }
  EXPECT_EQ(asked, (std::vector<std::string>{"http://img.example/ok.png", "/local/ok.gif",
                                             "http://img.example/gone.png",
                                             "//cdn.example/gone.png", ""}));
}

TEST(XhtmlDocument, WritesAPageWhoseBodyTagIsBare) {
  xhtml_page page;
  page.title = "第1章 A&B";
  page.stylesheet_hrefs = {"style/page_styles.css", "style/stylesheet.css"};
  page.body_markup = "<h2 class=\"titlecss\">第1章 A&amp;B</h2><p>正文</p>";
  std::string out = xhtml_document(page);

  EXPECT_EQ(out.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n", 0), 0u);
  EXPECT_NE(out.find("lang=\"zh-CN\" xml:lang=\"zh-CN\""), std::string::npos);
  EXPECT_NE(out.find("<title>第1章 A&amp;B</title>"), std::string::npos);
  EXPECT_LT(out.find("style/page_styles.css"), out.find("style/stylesheet.css"));
  EXPECT_NE(out.find("<body>" + page.body_markup + "</body>"), std::string::npos);
  EXPECT_TRUE(well_formed_in_xhtml(out.substr(out.find("<html"))));
}

}  // namespace
}  // namespace qorel
