import { test } from 'node:test';
import assert from 'node:assert/strict';
import { formatRelativeDate } from '../../page/src/store/relative-date.js';

const NOW = Date.parse('2025-03-20T12:00:00.000Z');
const ago = (ms) => new Date(NOW - ms).toISOString();
const S = 1000;
const M = 60 * S;
const H = 60 * M;
const D = 24 * H;

test('relative age of a stored timestamp', () => {
  const cases = [
    [ago(30 * S), '< 1m'],
    [ago(59 * S), '< 1m'],
    [ago(1 * M), '1m'],
    [ago(59 * M + 59 * S), '59m'],
    [ago(60 * M), '1h'],
    [ago(23 * H + 59 * M), '23h'],
    [ago(24 * H), '1d'],
    [ago(6 * D + 23 * H), '6d'],
    [new Date(NOW + 5 * M).toISOString(), '< 1m'], // in the future
  ];
  for (const [iso, want] of cases) assert.equal(formatRelativeDate(iso, NOW), want, iso);
});

test('a week or more shows the date in the locale short form', () => {
  const iso = ago(7 * D);
  assert.equal(formatRelativeDate(iso, NOW, 'en-US'), '3/13/2025');
  assert.equal(formatRelativeDate(iso, NOW, 'de-DE'), '13.3.2025');
  assert.equal(formatRelativeDate(ago(400 * D), NOW, 'en-US'), new Date(ago(400 * D)).toLocaleDateString('en-US'));
});

test('a timestamp that cannot be read shows unknown', () => {
  assert.equal(formatRelativeDate('not a date', NOW), 'unknown');
});
