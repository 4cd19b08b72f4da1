// Which language a file is claimed for by its name and its first bytes,
// and the mappings the user adds.
#include "app/file_types.h"

#include <gtest/gtest.h>

#include <string>

#include "app/catalogue.h"

namespace corvane {
namespace {

struct Case {
  std::string path;
  std::string start;     // the file's first bytes
  std::string instance;  // empty: no language claims it
};

TEST(FileTypes, NamesAndFirstBytesClaimTheUsualFiles) {
  const TScannerCatalogue catalogue;
  const Case cases[] = {
      // The catalogue's filters decide first, as in the desktop program.
      {"a.inc", "<?php echo 1;", "PASCAL"},
      {"A.PAS", "", "PASCAL"},
      {"x.h", "", "CPP"},
      // The usual extensions of each language.
      {"a.cc", "", "CPP"},
      {"a.cxx", "", "CPP"},
      {"a.c++", "", "CPP"},
      {"a.hh", "", "CPP"},
      {"a.hxx", "", "CPP"},
      {"a.ipp", "", "CPP"},
      {"bits/stl_algo.tcc", "", "CPP"},
      {"a.inl", "", "CPP"},
      {"rtl/linux/system.pp", "", "PASCAL"},
      {"project.lpr", "", "PASCAL"},
      {"form.lfm", "", "BORLANDFORM"},
      {"package.lpk", "<?xml version=\"1.0\"?>", "XML"},
      {"m.mjs", "", "JAVASCRIPT"},
      {"m.cjs", "", "JAVASCRIPT"},
      {"icon.svg", "", "XML"},
      {"Info.plist", "", "XML"},
      {"t/basic.t", "", "PERL"},
      {"lib/Doc.pod", "", "PERL"},
      {"app.psgi", "", "PERL"},
      {"system/ssh.service", "", "INI"},
      {"a.socket", "", "INI"},
      {"a.timer", "", "INI"},
      {"network/80-vm.network", "", "INI"},
      {"org.app.desktop", "", "INI"},
      {"rtl/Makefile.fpc", "#\n#   Makefile.fpc\n#\n\n[package]\n", "INI"},
      {"proj/.editorconfig", "", "INI"},
      {"script.vbs", "", "VisualBasic"},
      // A unit's drop-in piece is INI, comments only or not.
      {"system/user@.service.d/10-login.conf", "# comment\n", "INI"},
      {"other.d/10-login.conf", "# comment\n", ""},
      // .conf and .cfg (and any other) files whose first line other than
      // comments is a section.
      {"rc-local.conf", "# Debian\n; note\n\n[Unit]\nA=1\n", "INI"},
      {"tool.cfg", "[general]\r\nx=1\r\n", "INI"},
      {"80-wifi.network.example", "#  comment\n[Match]\n", "INI"},
      {"mimeapps.list", "[Default Applications]\n", "INI"},
      {"resolv.conf", "# resolver\nnameserver 127.0.0.53\n", ""},
      {"test.cfg", "[ -f x ] && exit\n", ""},
      {"data.cfg", "[\"a\", \"b\"]\n", ""},
      // Modelines, Emacs and Vim, in the first five lines.
      {"vector", "// <vector> -*- C++ -*-\n\n// Copyright\n", "CPP"},
      {"c++/12/bits/c++config", "// Predefined symbols -*- C++ -*-\n", "CPP"},
      {"script", "#!/bin/sh\n# -*- mode: perl; coding: utf-8 -*-\n", "PERL"},
      {"lib", "# x\n# y\n# vim: set ft=perl:\n", "PERL"},
      {"page", "<!-- vi:filetype=xml -->\n", "XML"},
      {"notes", "one\ntwo\nthree\nfour\nfive\nvim: ft=perl\n", ""},
      {"python", "# -*- python -*-\n", ""},
      // First lines.
      {"tool", "#!/usr/bin/perl -w\n", "PERL"},
      {"tool", "#!/usr/bin/env perl\n", "PERL"},
      {"tool", "#!/usr/bin/env -S perl -T\n", "PERL"},
      {"tool", "#!/usr/local/bin/php8.2\n", "PHP"},
      {"tool", "#!/usr/bin/env node\n", "JAVASCRIPT"},
      {"tool", "#!/bin/sh\n[Unit]\n", ""},
      {"doc", "\xEF\xBB\xBF  <?xml version=\"1.0\"?>", "XML"},
      {"doc", "<!DOCTYPE plist PUBLIC \"x\">", "XML"},
      {"doc", "<!doctype html>\n", "HTML"},
      {"doc", "<html lang=en>", "HTML"},
      {"doc", "<htmlx>", ""},
      {"doc", "<?php\n", "PHP"},
      // Binary files are claimed by name only.
      {"systemd",
       std::string("\x7f"
                   "ELF\2\1\1\0\0\0[Unit]\n",
                   16),
       ""},
      {"a.txt", "plain text\n", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    const auto got = LanguageForFile(catalogue, c.path, c.start, {});
    EXPECT_EQ(got ? std::string(*got) : std::string(), c.instance) << c.path << " / " << c.start;
  }
}

TEST(FileTypes, AModelineCutOffAtTheLimitIsNotRead) {
  std::string start(kFirstBytesLooked - 8, ' ');
  start = "\n" + start + "-*- C++";  // the rest of the line lies beyond the bytes read
  EXPECT_FALSE(LanguageByContent(start));
  std::string section = std::string(kFirstBytesLooked - 6, '#') + "\n[Unit";
  EXPECT_FALSE(LanguageByContent(section));
}

TEST(FileTypes, TheUsersMappingsComeFirstAndTheLastOneCounts) {
  const TScannerCatalogue catalogue;
  FileTypeMap map;
  EXPECT_EQ(AddExtensionMapping(map, ".x=pascal", catalogue), "");
  EXPECT_EQ(AddExtensionMapping(map, "inc=PHP", catalogue), "");
  EXPECT_EQ(AddExtensionMapping(map, "*.Cfg=perl", catalogue), "");
  EXPECT_EQ(AddExtensionMapping(map, ".t=c++", catalogue), "");
  EXPECT_EQ(AddExtensionMapping(map, ".T=Javascript", catalogue), "");
  const Case cases[] = {
      {"a.x", "", "PASCAL"},
      {"A.X", "", "PASCAL"},
      {"a.inc", "", "PHP"},
      {"a.cfg", "[Unit]\n", "PERL"},
      {"a.t", "", "JAVASCRIPT"},
      {"a.y", "", ""},
      {"x", "#!/usr/bin/perl", "PERL"},
  };
  for (const Case& c : cases) {
    const auto got = LanguageForFile(catalogue, c.path, c.start, map);
    EXPECT_EQ(got ? std::string(*got) : std::string(), c.instance) << c.path;
  }
  for (const char* wrong :
       {"x", ".x", ".x=", ".x=nolanguage", "=PASCAL", ".=PASCAL", "a/b=PASCAL", ".a.b=PASCAL"})
    EXPECT_NE(AddExtensionMapping(map, wrong, catalogue), "") << wrong;
}

TEST(FileTypes, EveryPatternNamesAnOfferedLanguage) {
  const TScannerCatalogue catalogue;
  for (const auto& [language, scanner] : catalogue.ByLanguage()) {
    const std::string patterns = NamePatternsOf(*scanner);
    EXPECT_TRUE(patterns.starts_with(
        scanner->DefaultFilter().substr(scanner->DefaultFilter().find('|') + 1)))
        << language;
    // Each pattern claims a file for this very language (the catalogue's
    // own come first, so ".inc" stays Pascal's).
    for (std::size_t at = 0; at < patterns.size();) {
      const std::size_t end = std::min(patterns.find(';', at), patterns.size());
      std::string name = patterns.substr(at, end - at);
      if (name.starts_with("*")) name = "file" + name.substr(1);
      const auto got = LanguageByName(catalogue, name, {});
      if (name != "file.inc" || scanner->Name() == "PASCAL") {
        EXPECT_EQ(got ? std::string(*got) : std::string(), scanner->Name()) << name;
      }
      at = end + 1;
    }
  }
  EXPECT_EQ(ContentRulesOf("PERL"), "modeline perl,cperl,pod; first line #!perl");
  EXPECT_NE(ContentRulesOf("INI").find("[section]"), std::string::npos);
}

}  // namespace
}  // namespace corvane
