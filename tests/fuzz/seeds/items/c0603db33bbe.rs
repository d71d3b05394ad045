#[allow(dead_code)]
#[derive(FromRef)]
struct SkippingState {
    kept: Pool,
    #[from_ref(skip)]
    skipped: Config,
    #[from_ref(skip, skip)]
    twice_in_one: Counted,
    #[from_ref()]
    #[from_ref(skip)]
    after_empty: u16,
}
