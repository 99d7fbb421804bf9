import { test } from 'node:test';
import assert from 'node:assert/strict';
import { html, trusted, escapeText, escapeAttr } from '../../page/src/view/html.js';

test('every value is escaped for the place it stands in', () => {
  const evil = `<img src=x onerror="alert(1)">&'`;
  const cases = [
    [html`<p>${evil}</p>`, `<p>&lt;img src=x onerror="alert(1)"&gt;&amp;'</p>`],
    [html`<a title="${evil}">x</a>`, `<a title="&lt;img src=x onerror=&quot;alert(1)&quot;&gt;&amp;&#39;">x</a>`],
    [html`<a title='${evil}'>x</a>`, `<a title='&lt;img src=x onerror=&quot;alert(1)&quot;&gt;&amp;&#39;'>x</a>`],
    // after an attribute closes, text is text again
    [html`<b class="k">${'<i>'}</b>`, '<b class="k">&lt;i&gt;</b>'],
    [html`<ul>${['<a>', html`<li>${'&'}</li>`]}</ul>`, '<ul>&lt;a&gt;<li>&amp;</li></ul>'],
    [html`<p>${null}${undefined}${false}${0}</p>`, '<p>0</p>'],
    [html`<p>${trusted('<br>')}</p>`, '<p><br></p>'],
    // markup standing in an attribute is escaped like any text
    [html`<a title="${html`<b>`}">`, '<a title="&lt;b&gt;">'],
  ];
  for (const [got, want] of cases) assert.equal(String(got), want);
  assert.equal(escapeText('"a"'), '"a"');
  assert.equal(escapeAttr('"a"'), '&quot;a&quot;');
});

test('a value inside a tag outside quotes is refused unless it is markup or nothing', () => {
  assert.throws(() => html`<input ${'onfocus=alert(1)'}>`, /quoted attribute/);
  assert.throws(() => html`<div class=${'x'}>`, /quoted attribute/);
  assert.equal(String(html`<input${html` checked`}>`), '<input checked>');
  assert.equal(String(html`<input${''}>`), '<input>');
});
