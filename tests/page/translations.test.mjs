import { test } from "node:test";
import assert from "node:assert/strict";
import { translations, languages } from "../../page/src/i18n/translations.js";

const ENGLISH_ONLY = ["text", "hotspotText"];
const codes = ["en", "fr", "de", "es", "pt-BR", "nl", "ja", "zh-CN"];

test("languages lists the eight menu entries in order, each with a table", () => {
  assert.deepEqual(languages.map((l) => l.code), codes);
  assert.deepEqual(
    languages.map((l) => l.label),
    ["English", "Français", "Deutsch", "Español", "Português (BR)", "Nederlands", "日本語", "中文"],
  );
  assert.deepEqual(Object.keys(translations).sort(), [...codes].sort());
});

test("every other table holds exactly the English keys less the English-only ones", () => {
  const en = Object.keys(translations.en);
  for (const key of ENGLISH_ONLY) assert.ok(en.includes(key), `English lacks ${key}`);
  const expected = en.filter((k) => !ENGLISH_ONLY.includes(k));
  for (const code of codes.slice(1)) {
    const keys = Object.keys(translations[code]);
    const missing = expected.filter((k) => !keys.includes(k));
    const extra = keys.filter((k) => !expected.includes(k));
    assert.deepEqual({ missing, extra }, { missing: [], extra: [] }, `table ${code}`);
  }
});

test("no text is empty or carries markup characters", () => {
  for (const [code, table] of Object.entries(translations)) {
    for (const [key, text] of Object.entries(table)) {
      assert.equal(typeof text, "string", `${code}.${key}`);
      assert.ok(text.trim() !== "", `${code}.${key} is empty`);
      assert.ok(!/[<>]/.test(text), `${code}.${key} holds markup: ${text}`);
    }
  }
});

test("fixed texts hold exactly", () => {
  const fixed = {
    welcome: { fr: "Bienvenue sur Velmora", de: "Willkommen bei Velmora", ja: "Velmoraへようこそ", "zh-CN": "欢迎使用 Velmora" },
    newProject: { fr: "+ Nouveau projet", de: "+ Neues Projekt", ja: "+ 新規プロジェクト", "zh-CN": "+ 新建项目" },
    convertingPage: { fr: "Conversion de la page", de: "Konvertiere Seite", ja: "ページを変換中", "zh-CN": "正在转换第" },
    of: { fr: "sur", de: "von", ja: "/", "zh-CN": "页，共" },
    allVideosIncluded: {
      fr: "vidéo(s) incluse(s) dans le ZIP. Téléchargez directement sur votre LMS.",
      de: "Video(s) sind im ZIP enthalten. Direkt auf Ihr LMS hochladen.",
      ja: "本の動画がZIPに含まれています。LMSに直接アップロードしてください。",
      "zh-CN": "个视频已包含在ZIP中。直接上传到您的LMS。",
    },
    slide: { fr: "diapositive", de: "Folie", ja: "スライド", "zh-CN": "张幻灯片" },
    slides: { fr: "diapositives", de: "Folien", ja: "スライド", "zh-CN": "张幻灯片" },
    previous: { fr: "← Précédent", de: "← Zurück", ja: "← 戻る", "zh-CN": "← 上一步" },
  };
  for (const [key, byLang] of Object.entries(fixed)) {
    for (const [code, text] of Object.entries(byLang)) {
      assert.equal(translations[code][key], text, `${code}.${key}`);
    }
  }
});

test("button prefixes and product name hold in every language", () => {
  for (const [code, table] of Object.entries(translations)) {
    assert.ok(table.newProject.startsWith("+ "), `${code}.newProject: ${table.newProject}`);
    assert.ok(table.previous.startsWith("← "), `${code}.previous: ${table.previous}`);
    assert.ok(table.welcome.includes("Velmora"), `${code}.welcome: ${table.welcome}`);
  }
});

test("translated texts keep exactly the {places} of the English text", () => {
  const places = (text) => (text.match(/\{\w+\}/g) || []).sort();
  for (const [key, english] of Object.entries(translations.en)) {
    for (const code of codes.slice(1)) {
      const text = translations[code][key];
      if (text !== undefined) assert.deepEqual(places(text), places(english), `${code}.${key}`);
    }
  }
});
