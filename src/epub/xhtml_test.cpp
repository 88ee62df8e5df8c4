/*
 * Pins down the exact output of the XHTML helpers by running tables of input and expected text
 * through them. For the fragment converter, most tables compare the resulting string and also hand
 * it to a real XML parser, so an expectation that is itself malformed fails too. Callbacks passed
 * as image and link sources log what they are asked, which lets a test check the calls as well as
 * the markup. The closing tests cover counting pictures in finished markup and assembling a full
 * page.
 */
#include "epub/xhtml.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>

namespace qorel {
namespace {

// Whether `markup` is well-formed, namespace-correct XML when placed inside an XHTML element.
bool well_formed_in_xhtml(const std::string& markup) {
  // The wrapper gives the parser one root element, so bare text, several siblings or an empty
  // string can be checked too.
  std::string document = "<div xmlns=\"http://www.w3.org/1999/xhtml\">" + markup + "</div>";
  xmlParserCtxtPtr context = xmlNewParserCtxt();
  // The length is passed explicitly, so a NUL byte left in the markup reaches the parser instead
  // of ending the text early.
  xmlDocPtr doc = xmlCtxtReadMemory(context, document.data(), static_cast<int>(document.size()),
                                    nullptr, "UTF-8", XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  // An undeclared prefix, as in o:p, is a namespace error that leaves wellFormed set, hence the
  // second flag. The null test comes first because a failed parse may give no document.
  bool ok = doc && context->wellFormed && context->nsWellFormed;
  // Freeing the context does not free the document it produced, so both are released; xmlFreeDoc
  // accepts null.
  xmlFreeDoc(doc);
  xmlFreeParserCtxt(context);
  return ok;
}

TEST(EscapeXmlText, EscapesMarkupAndDropsWhatXmlForbids) {
  struct row {
    std::string input;
    std::string expected;
  };
  // The row with a NUL needs its length of 8, since a plain literal would stop after "a". Tab, CR
  // and LF survive while NUL and 0x01 vanish. In the invalid UTF-8 row, 0xFF and the 0xC3 that
  // lacks its second byte become one U+FFFD apiece, and the "(" after them is kept.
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
  // An entity that is not known stays as text with its ampersand escaped, while &#x4e00; becomes
  // the three UTF-8 bytes of that character. An image without alt text gains an empty one. In the
  // span row both blocks are unwrapped and the hr, having no content, disappears. The control
  // character row is split into three literals because the letters b and c are hex digits and
  // would otherwise be read as part of the escapes.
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
    // Parsing the result guards against a mistake shared by the converter and the expected string.
    EXPECT_TRUE(well_formed_in_xhtml(out)) << out;
  }
}

TEST(ToXhtmlFragment, DropsActiveContent) {
  struct row {
    const char* html;
    const char* expected;
  };
  // Script, style, noscript, svg, iframe and button go together with their content, whereas a form
  // is unwrapped and keeps its text "f". A javascript link keeps its element but loses the href,
  // even with a leading blank, mixed case and a tab inside the scheme. With no image source given,
  // pictures with an http or protocol-relative address are removed without a trace.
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
  // These inputs have no fixed expected text, just the demand that the result parses. They mix
  // stray closing tags, invalid UTF-8 in an attribute and in text, CDATA, a processing instruction
  // and undeclared prefixes. The last one counts 13 bytes so that the part after the NUL is
  // included.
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
  // An id of "1" is dropped because an XML name cannot start with a digit. Of two equal ids the
  // first keeps its place and the later one is dropped, as ids must be unique within a document.
  EXPECT_EQ(to_xhtml_fragment("<p id=1>a</p><p id=x>b</p><p id=x>c</p>"),
            "<p>a</p><p id=\"x\">b</p><p>c</p>");
}

// With an image source every image goes where it says; one it cannot give leaves its alt text
// (escaped), or "[插图]" when the alt text is missing or blank.
TEST(ToXhtmlFragment, ImagesGoWhereTheSourceSaysOrLeaveTheirAltText) {
  std::vector<std::string> asked;
  // The callback holds a reference to the log, so the log must outlive the conversions. Addresses
  // containing "ok" all get the same path; others get nothing, which triggers the fallback to alt
  // text.
  const image_source images = [&](const std::string& src) -> std::optional<std::string> {
    asked.push_back(src);
    if (src.find("ok") == std::string::npos) return std::nullopt;
    return "images/copy.png";
  };
  struct image_case {
    std::string html;
    std::string xhtml;
  };
  // The alt text of the missing map picture is decoded text once parsed, so its <, & and > have to
  // be escaped again when it lands in the paragraph. The last row has one blank alt and one image
  // with no attributes at all, giving the placeholder twice.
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
  // The source is asked once per image, in document order and with the address as written, whether
  // absolute, site-relative or protocol-relative. An image without src is asked about as an empty
  // string.
  EXPECT_EQ(asked, (std::vector<std::string>{"http://img.example/ok.png", "/local/ok.gif",
                                             "http://img.example/gone.png",
                                             "//cdn.example/gone.png", ""}));
}

// Only a picture with its line to itself is a block; one in a sentence stays in it. Written
// again, the markup comes out the same.
TEST(ToXhtmlFragment, PicturesAloneOnTheirLineAreBlocksAndOthersStayInTheSentence) {
  // The leading space lets this be spliced in straight after the alt attribute. The last row
  // cannot use it, since there the class joins an existing attribute that stands earlier.
  const std::string block = " class=\"qorel-block-picture\"";
  struct picture_case {
    std::string html;
    std::string xhtml;
  };
  // Blanks, including the ideographic space, and a surrounding link do not count as company on the
  // line, and a br or a neighbouring paragraph ends it. Two pictures side by side are not alone.
  // Width can outweigh this: after the same kind of text, a picture 32 wide stays in the sentence
  // while one 640 wide becomes a block.
  const picture_case cases[] = {
      {"<p>段落中间的插图<img src=\"i.png\">之后继续的文字</p>",
       "<p>段落中间的插图<img src=\"i.png\" alt=\"\"/>之后继续的文字</p>"},
      {"<p>图<img src=\"i.png\" width=\"32\"></p>",
       "<p>图<img src=\"i.png\" width=\"32\" alt=\"\"/></p>"},
      {"<p><img src=\"a.png\"><img src=\"b.png\"></p>",
       "<p><img src=\"a.png\" alt=\"\"/><img src=\"b.png\" alt=\"\"/></p>"},
      {"<p> <img src=\"i.png\" alt=\"插图\"> </p>",
       "<p> <img src=\"i.png\" alt=\"插图\"" + block + "/> </p>"},
      {"<p>　　<a href=\"https://x.example/\"><img src=\"i.png\"></a></p>",
       "<p class=\"qorel-own-indent\">　　<a href=\"https://x.example/\"><img src=\"i.png\" "
       "alt=\"\"" +
           block + "/></a></p>"},
      {"前文<br><img src=\"i.png\"><br>后文",
       "前文<br/><img src=\"i.png\" alt=\"\"" + block + "/><br/>后文"},
      {"<p>前文</p><img src=\"i.png\"><p>后文</p>",
       "<p>前文</p><img src=\"i.png\" alt=\"\"" + block + "/><p>后文</p>"},
      {"<p>宽图<img src=\"i.png\" width=\"640\"></p>",
       "<p>宽图<img src=\"i.png\" width=\"640\" alt=\"\"" + block + "/></p>"},
      {"<p><img class=\"pic\" src=\"i.png\"></p>",
       "<p><img class=\"pic qorel-block-picture\" src=\"i.png\" alt=\"\"/></p>"},
  };
  for (const picture_case& c : cases) {
    const std::string out = to_xhtml_fragment(c.html);
    EXPECT_EQ(out, c.xhtml) << c.html;
    // A second pass must recognise its own class names; appending them again would make the markup
    // grow with each conversion.
    EXPECT_EQ(to_xhtml_fragment(out), out) << "written again";
    EXPECT_TRUE(well_formed_in_xhtml(out)) << out;
  }
}

// Only the site's own indent at a paragraph's start marks it; blanks HTML collapses do not.
TEST(ToXhtmlFragment, ParagraphsTheSiteIndentedAreMarked) {
  struct indent_case {
    std::string html;
    std::string xhtml;
  };
  // Ideographic, no-break and em spaces count as an indent, also inside a span that follows
  // collapsible whitespace. Ordinary spaces, wide spaces at the end, wide spaces after a picture
  // and an indent in a div do not. An existing class is kept and the mark is added behind it.
  const indent_case cases[] = {
      {"<p>　　他说</p>", "<p class=\"qorel-own-indent\">　　他说</p>"},
      {"<p>&nbsp;&nbsp;他说</p>", "<p class=\"qorel-own-indent\">\xC2\xA0\xC2\xA0他说</p>"},
      {"<p>\n <span>&emsp;他说</span></p>",
       "<p class=\"qorel-own-indent\">\n <span>\xE2\x80\x83他说</span></p>"},
      {"<p class=\"x\">　他说</p>", "<p class=\"x qorel-own-indent\">　他说</p>"},
      {"<p>  他说　　</p>", "<p>  他说　　</p>"},
      {"<p><img src=\"i.png\" alt=\"图\">　　他说</p>",
       "<p><img src=\"i.png\" alt=\"图\"/>　　他说</p>"},
      {"<div>　　他说</div>", "<div>　　他说</div>"},
  };
  for (const indent_case& c : cases) {
    const std::string out = to_xhtml_fragment(c.html);
    EXPECT_EQ(out, c.xhtml) << c.html;
    EXPECT_EQ(to_xhtml_fragment(out), out) << "written again";
  }
}

// A link relative to the site leads there; one to a fragment the markup lacks, or one that
// nothing can resolve, keeps its text only.
TEST(ToXhtmlFragment, LinksLeadToTheSiteOrKeepTheirTextOnly) {
  std::vector<std::string> asked;
  // The first member stays empty, so just the link resolver is supplied. It merely puts a base in
  // front, which is why "/page/1" comes out with a double slash: the answer is used as given.
  const fragment_sources sources{{}, [&](const std::string& href) {
                                   asked.push_back(href);
                                   return "http://site.example/base/" + href;
                                 }};
  struct link_case {
    std::string html;
    std::string with_resolver;
    std::string without;
  };
  // A fragment link may point forward to an id that comes later, as #n1 does. Where the target is
  // missing, or the href is a bare "#", the href goes but other attributes such as class stay. An
  // id on a removed script is no target, because it is absent from the output.
  const link_case cases[] = {
      {"<a href=\" /page/1 \">书</a>", "<a href=\"http://site.example/base//page/1\">书</a>",
       "<a>书</a>"},
      {"<a href=\"https://x.example/?a=1\">外</a>", "<a href=\"https://x.example/?a=1\">外</a>",
       "<a href=\"https://x.example/?a=1\">外</a>"},
      {"<a href=\"#n1\">注</a><p id=\"n1\">注释</p>", "<a href=\"#n1\">注</a><p id=\"n1\">注释</p>",
       "<a href=\"#n1\">注</a><p id=\"n1\">注释</p>"},
      {"<p id=\"n\">x</p><a class=\"k\" href=\"#gone\">a</a><a href=\"#\">b</a><a "
       "href=\"#n\">c</a>",
       "<p id=\"n\">x</p><a class=\"k\">a</a><a>b</a><a href=\"#n\">c</a>",
       "<p id=\"n\">x</p><a class=\"k\">a</a><a>b</a><a href=\"#n\">c</a>"},
      {"<script id=\"s\"></script><a href=\"#s\">脚本</a>", "<a>脚本</a>", "<a>脚本</a>"},
  };
  for (const link_case& c : cases) {
    EXPECT_EQ(to_xhtml_fragment(c.html, sources), c.with_resolver) << c.html;
    EXPECT_EQ(to_xhtml_fragment(c.html), c.without) << c.html;
  }
  // Absolute links and fragments bypass the resolver, and the blanks around the address are
  // trimmed before it is asked.
  EXPECT_EQ(asked, std::vector<std::string>{"/page/1"});
}

TEST(PictureTally, CountsPicturesAndThoseWithATextAlternative) {
  picture_tally tally;
  // Two real img elements count. The alt of a single space does not describe its picture, and the
  // escaped img is text, so the tally is 2 and 1.
  tally.add(
      to_xhtml_fragment("<p><img src=\"a.png\" alt=\"图\"><img src=\"b.png\" alt=\" \">"
                        "&lt;img alt=\"文字\"&gt;</p>"));
  EXPECT_EQ(tally.pictures, 2u);
  EXPECT_EQ(tally.described, 1u);
  EXPECT_FALSE(tally.all_described());
  // A separate tally keeps the undescribed picture above out of this result.
  picture_tally described;
  described.add("<img src=\"image.jpg\" alt=\"Cover Image\"/><p>无图</p>");
  EXPECT_TRUE(described.all_described());
  EXPECT_EQ(described.pictures, 1u);
}

TEST(XhtmlDocument, WritesAPageWhoseBodyTagIsBare) {
  xhtml_page page;
  // The title is plain text that the page writer escapes, while the body is finished markup
  // inserted untouched; escaping it again would turn &amp; into &amp;amp;.
  page.title = "第1章 A&B";
  page.stylesheet_hrefs = {"style/page_styles.css", "style/stylesheet.css"};
  page.body_markup = "<h2 class=\"titlecss\">第1章 A&amp;B</h2><p>正文</p>";
  std::string out = xhtml_document(page);

  // Searching backwards from position 0 can match just the very start, where an XML declaration
  // has to stand.
  EXPECT_EQ(out.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n", 0), 0u);
  EXPECT_NE(out.find("lang=\"zh-CN\" xml:lang=\"zh-CN\""), std::string::npos);
  EXPECT_NE(out.find("<title>第1章 A&amp;B</title>"), std::string::npos);
  // Later style sheets override earlier ones, so the given order must survive.
  EXPECT_LT(out.find("style/page_styles.css"), out.find("style/stylesheet.css"));
  EXPECT_NE(out.find("<body>" + page.body_markup + "</body>"), std::string::npos);
  // The part before the html element is cut off, since an XML declaration is not allowed inside
  // the wrapping div.
  EXPECT_TRUE(well_formed_in_xhtml(out.substr(out.find("<html"))));
}

}  // namespace
}  // namespace qorel
