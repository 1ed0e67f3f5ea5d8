"""datetime, date, time and timedelta values to CLR ticks and back, through the probe."""

import datetime as dt
import unittest

from tests.modules.values_support import CaseTableMixin, Raises, probe

P = probe()
EPOCH = dt.datetime(1, 1, 1)
HOUR = 36000000000
DAY = 864000000000
MAX_TICKS = 3155378975999999999
UNSPECIFIED, UTC, LOCAL = 0, 1, 2
DATETIME_OVERFLOW = Raises(OverflowError, "value too large or too small for .Net DateTime")
TIMESPAN_OVERFLOW = Raises(OverflowError, "value too large or too small for .Net TimeSpan")
LARGEST_SPAN = dt.timedelta(seconds=922337203685, microseconds=477580)
MICRO = dt.timedelta(microseconds=1)


def ticks(value, kind=UNSPECIFIED):
    """The tick-and-kind word (a signed 64-bit value) of a naive datetime or of a time on 0001-01-01."""
    if isinstance(value, dt.time):
        value = dt.datetime.combine(dt.date(1, 1, 1), value)
    word = (value.replace(tzinfo=None) - EPOCH) // MICRO * 10 | kind << 62
    return word - 2 ** 64 if word >= 2 ** 63 else word


def zone(hours=0, minutes=0):
    return dt.timezone(dt.timedelta(hours=hours, minutes=minutes))


class NoOffset(dt.tzinfo):
    def utcoffset(self, value):
        return None


class Failing(dt.tzinfo):
    def utcoffset(self, value):
        raise ValueError("no offset today")


class WrongOffset(dt.datetime):
    def utcoffset(self):
        return 5


class HugeOffset(dt.datetime):
    def utcoffset(self):
        return dt.timedelta(days=20000000)


class WrongTimeOffset(dt.time):
    def utcoffset(self):
        return "+01:00"


class DateTimeSub(dt.datetime):
    pass


class DeltaSub(dt.timedelta):
    pass


class DateTimeArgument(CaseTableMixin, unittest.TestCase):
    def test_datetimes_with_and_without_zone(self):
        noon = dt.datetime(2024, 2, 29, 12)
        self.run_cases(lambda v: P.arg("DateTime", v), [
            (noon, ticks(noon)),
            (DateTimeSub(2024, 2, 29, 12), ticks(noon)),
            (noon.replace(fold=1), ticks(noon)),
            (noon.replace(tzinfo=zone(2)), ticks(dt.datetime(2024, 2, 29, 10), UTC)),
            (noon.replace(tzinfo=zone(-5, -30)), ticks(dt.datetime(2024, 2, 29, 17, 30), UTC)),
            (noon.replace(tzinfo=dt.timezone.utc), ticks(noon, UTC)),
            (noon.replace(tzinfo=NoOffset()), ticks(noon)),
            (dt.datetime.min, 0),
            (dt.datetime.max, MAX_TICKS - 9),
            (dt.datetime(1, 1, 1, 1, tzinfo=zone(1)), ticks(EPOCH, UTC)),
            (dt.datetime(1, 1, 1, 0, 30, tzinfo=zone(1)), DATETIME_OVERFLOW),
            (dt.datetime(9999, 12, 31, 23, 30, tzinfo=zone(-1)), DATETIME_OVERFLOW),
            (noon.replace(tzinfo=Failing()), Raises(ValueError, "no offset today")),
            (WrongOffset(2024, 1, 1, tzinfo=zone(1)), Raises(TypeError, "instance utcoffset() return wrong value")),
            (HugeOffset(2024, 1, 1, tzinfo=zone(1)), Raises(OverflowError, "value too large or too small utc offset")),
        ])

    def test_dates_and_times(self):
        self.run_cases(lambda v: P.arg("DateTime", v), [
            (dt.date(2024, 2, 29), ticks(dt.datetime(2024, 2, 29))),
            (dt.date.max, ticks(dt.datetime(9999, 12, 31))),
            (dt.time(13, 45), ticks(dt.time(13, 45))),
            (dt.time(23, 59, 59, 999999), DAY - 10),
            (dt.time(0, 30, tzinfo=zone(1)), ticks(dt.time(23, 30), UTC)),  # wrapped into the day
            (dt.time(23, 30, tzinfo=zone(-1)), ticks(dt.time(0, 30), UTC)),
            (dt.time(12, tzinfo=zone(0)), ticks(dt.time(12), UTC)),
            (dt.time(12, tzinfo=NoOffset()), ticks(dt.time(12))),
            (WrongTimeOffset(1, tzinfo=zone(1)), Raises(TypeError, "instance utcoffset() return wrong value")),
            ("2024-01-01", Raises(TypeError, "can't build DateTime from 'str'")),
            (0, Raises(TypeError, "can't build DateTime from 'int'")),
            (dt.timedelta(1), Raises(TypeError, "can't build DateTime from 'datetime.timedelta'")),
        ])

    def test_datetime_offset_keeps_the_wall_clock(self):
        plus_two = 2 * HOUR
        self.run_cases(lambda v: P.arg("DateTimeOffset", v), [
            (dt.datetime(2024, 2, 29, 12), (ticks(dt.datetime(2024, 2, 29, 12), LOCAL), 0)),
            (dt.datetime(2024, 2, 29, 12, tzinfo=zone(2)), (ticks(dt.datetime(2024, 2, 29, 12)), plus_two)),
            (dt.datetime(1, 1, 1, 0, 30, tzinfo=zone(1)), (ticks(dt.datetime(1, 1, 1, 0, 30)), HOUR)),
            (dt.datetime(2024, 1, 1, tzinfo=zone(-3, -30)), (ticks(dt.datetime(2024, 1, 1)), -35 * HOUR // 10)),
            (dt.date(2024, 2, 29), (ticks(dt.datetime(2024, 2, 29), LOCAL), 0)),
            (dt.time(13, 45), (ticks(dt.time(13, 45), LOCAL), 0)),
            (dt.time(0, 30, tzinfo=zone(1)), (ticks(dt.time(0, 30)), HOUR)),
            (b"x", Raises(TypeError, "can't build DateTime from 'bytes'")),
        ])


class TimeSpanArgument(CaseTableMixin, unittest.TestCase):
    def test_spans_at_their_bounds(self):
        self.run_cases(lambda v: P.arg("TimeSpan", v), [
            (dt.timedelta(0), 0),
            (dt.timedelta(microseconds=1), 10),
            (dt.timedelta(microseconds=-1), -10),
            (dt.timedelta(days=-1), -DAY),
            (dt.timedelta(days=-1, seconds=1), -DAY + 10000000),
            (DeltaSub(hours=1), HOUR),
            (LARGEST_SPAN, 9223372036854775800),
            (LARGEST_SPAN + MICRO, TIMESPAN_OVERFLOW),
            (-LARGEST_SPAN, -9223372036854775800),
            (-LARGEST_SPAN - MICRO, TIMESPAN_OVERFLOW),
            (dt.timedelta.max, TIMESPAN_OVERFLOW),
            (dt.timedelta.min, TIMESPAN_OVERFLOW),
            (5, Raises(TypeError, "can't build TimeSpan from 'int'")),
            (dt.datetime(2024, 1, 1), Raises(TypeError, "can't build TimeSpan from 'datetime.datetime'")),
        ])


class DateTimeResults(CaseTableMixin, unittest.TestCase):
    def test_datetime_result_by_kind(self):
        wall = dt.datetime(2024, 2, 29, 12, 30, 15, 123456)

        def built(record):
            value = P.write("date_time", record)
            return value, value.tzinfo

        self.run_cases(built, [
            ((ticks(wall), 0), (wall, None)),
            ((ticks(wall, UTC), 0), (wall.replace(tzinfo=dt.timezone.utc), dt.timezone.utc)),
            ((ticks(wall, LOCAL), HOUR), (wall.replace(tzinfo=zone(1)), zone(1))),
            ((ticks(wall, 3), -HOUR), (wall.replace(tzinfo=zone(-1)), zone(-1))),
            ((ticks(wall) + 9, 0), (wall, None)),  # the last tick digit is dropped
            ((MAX_TICKS, 0), (dt.datetime.max, None)),
            ((0, 0), (dt.datetime.min, None)),
        ])
        self.assertIs(P.write("date_time", (ticks(wall, UTC), 0)).tzinfo, dt.timezone.utc)

    def test_offset_result_ignores_the_kind(self):
        wall = dt.datetime(2020, 6, 1, 8)
        for kind in (UNSPECIFIED, UTC, LOCAL):
            with self.subTest(kind=kind):
                value = P.write("date_time_offset", (ticks(wall, kind), -5 * HOUR))
                self.assertEqual((value.replace(tzinfo=None), value.utcoffset()), (wall, dt.timedelta(hours=-5)))

    def test_ticks_beyond_the_calendar_fail(self):
        with self.assertRaises(ValueError):
            P.write("date_time", (MAX_TICKS + DAY, 0))

    def test_results_follow_a_change_of_the_capsule(self):
        # The API is kept from one result to the next only while a fetch would read the same capsule.
        record, wall = (ticks(dt.datetime(2024, 2, 29, 12)), 0), dt.datetime(2024, 2, 29, 12)
        self.assertEqual([P.write("date_time", record) for _ in range(3)], [wall] * 3)
        capi = dt.datetime_CAPI
        try:
            dt.datetime_CAPI = None
            with self.assertRaises(AttributeError):
                P.write("date_time", record)
        finally:
            dt.datetime_CAPI = capi
        self.assertEqual(P.write("date_time", record), wall)

    def test_timespan_result(self):
        self.run_cases(lambda v: P.write("datetimedelta", v), [
            (0, dt.timedelta(0)),
            (-15, dt.timedelta(microseconds=-1)),
            (-5, dt.timedelta(0)),
            (15, dt.timedelta(microseconds=1)),
            (DAY + HOUR, dt.timedelta(days=1, hours=1)),
            (-DAY - 10, dt.timedelta(days=-1, microseconds=-1)),
            (2 ** 63 - 1, LARGEST_SPAN),
            (-2 ** 63, -LARGEST_SPAN),
        ])


class DateTimeReadSlots(CaseTableMixin, unittest.TestCase):
    def test_read_slots(self):
        noon = dt.datetime(2024, 2, 29, 12)
        self.run_cases(P.read, [
            ("vers_datetime", noon, (1, ticks(noon), None)),  # the offset word is left untouched
            ("vers_datetime", noon.replace(tzinfo=zone(2)), (2, ticks(noon), 2 * HOUR)),
            ("vers_datetime", noon.replace(tzinfo=NoOffset()), (1, ticks(noon), None)),
            ("vers_datetime", dt.datetime(1, 1, 1, tzinfo=zone(1)), (2, 0, HOUR)),
            ("vers_datetime", noon.replace(tzinfo=Failing()), Raises(ValueError, "no offset today")),
            ("vers_date", dt.date(2024, 2, 29), ticks(dt.datetime(2024, 2, 29))),
            ("vers_time", dt.time(13, 45), (1, ticks(dt.time(13, 45)), None)),
            ("vers_time", dt.time(0, 30, tzinfo=zone(1)), (2, ticks(dt.time(0, 30)), HOUR)),
            ("datetimedelta", dt.timedelta(seconds=-1), -10000000),
            ("datetimedelta", LARGEST_SPAN + MICRO, TIMESPAN_OVERFLOW),
        ])


class CalendarBuilder(CaseTableMixin, unittest.TestCase):
    def test_decomposition_matches_the_proleptic_calendar(self):
        special = [dt.date(1, 1, 1), dt.date(4, 2, 29), dt.date(100, 3, 1), dt.date(400, 12, 31),
                   dt.date(1900, 2, 28), dt.date(1900, 3, 1), dt.date(2000, 2, 29), dt.date(2000, 12, 31),
                   dt.date(2100, 3, 1), dt.date(9999, 12, 31)]
        days = [dt.date.fromordinal(n) for n in range(1, dt.date.max.toordinal() + 1, 61)] + special
        for day in days:
            moment = dt.datetime.combine(day, dt.time(23, 59, 58, 999999))
            word = ticks(moment, LOCAL) + 7
            expected = (LOCAL, day.year, day.month, day.day, 23, 59, 58, 999999)
            self.assertEqual(P.datetime_from_ticks(word), expected, day)
            self.assertEqual(P.datetime_to_ticks(*expected), word - 7, day)

    def test_invalid_fields(self):
        self.run_cases(P.datetime_to_ticks, [
            (0, 2023, 2, 29, 0, 0, 0, 0, None), (0, 2024, 2, 30, 0, 0, 0, 0, None),
            (0, 2024, 13, 1, 0, 0, 0, 0, None), (0, 2024, 0, 1, 0, 0, 0, 0, None),
            (0, 2024, 4, 31, 0, 0, 0, 0, None), (0, 0, 1, 1, 0, 0, 0, 0, None), (0, 10000, 1, 1, 0, 0, 0, 0, None),
            (0, 2024, 1, 0, 0, 0, 0, 0, None),
            (0, 1, 1, 1, 0, 0, 60, 0, 590000000),  # a leap second counts as 59
            (1, 1, 1, 1, 0, 0, 0, 0, 1 << 62),
        ])

    def test_span_fields_carry_the_sign(self):
        self.run_cases(P.timespan_from_ticks, [
            (-15, (0, 0, -1)), (-DAY - 10000000, (-1, -1, 0)), (DAY + 10000010, (1, 1, 1)),
            (2 ** 63 - 1, (10675199, 10085, 477580)),
        ])


if __name__ == "__main__":
    unittest.main()
